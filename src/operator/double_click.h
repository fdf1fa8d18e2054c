#pragma once
// A double-click on the window's pictures and links is one click. The press
// that completes a double-click (START turns into STOP under the pointer
// between the two presses) lands on the other picture as a press of its own;
// it is told apart by the system's double-click time and distance from the
// click before it, and is no click.
#include <cstdint>

namespace kelunord::op {

struct DoubleClickLimits {
  uint32_t timeMs;  // the system's double-click time
  int width;        // how far apart, across and down, the two presses may be
  int height;
};

class DoubleClickAsOne {
 public:
  // A left press at this time (ms, the system's message clock) and screen
  // point: true when it is a click of its own, false when it completes the
  // double-click of the click before (a third press counts again).
  bool Press(uint32_t timeMs, int x, int y, const DoubleClickLimits& limits);

 private:
  bool havePrevious_ = false;
  uint32_t time_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace kelunord::op
