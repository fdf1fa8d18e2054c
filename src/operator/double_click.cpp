#include "operator/double_click.h"

#include <cstdlib>

namespace kelunord::op {

bool DoubleClickAsOne::Press(uint32_t timeMs, int x, int y, const DoubleClickLimits& limits) {
  // Unsigned difference: the message clock wraps after 49.7 days.
  const bool second = havePrevious_ && timeMs - time_ <= limits.timeMs && std::abs(x - x_) <= limits.width / 2 &&
                      std::abs(y - y_) <= limits.height / 2;
  havePrevious_ = !second;
  time_ = timeMs;
  x_ = x;
  y_ = y;
  return !second;
}

}  // namespace kelunord::op
