#pragma once
// A stopping point for tests: the n-th call of a named function, before or
// after its work, where the printer either waits until the test lets it go
// (the test removes the marker file the printer wrote) or meets a fault at
// that very call (switched off, paper out, a forced result). It stands for a
// person at the printer's switch at a known moment, so a test never has to
// guess how long the printer takes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelunord::simulator {

enum class StopFault { Hold, PowerOff, PaperOut, Result };

struct StopPoint {
  std::string function;  // the exported name
  int occurrence = 1;    // its n-th call, counted from when the key took this value
  bool after = false;    // after the work (answer ready, not yet returned) or before it
  StopFault fault = StopFault::Hold;
  int32_t result = 0;  // StopFault::Result: what the printer answers from then on
};

// "Parada" is `function,n,antes|depois[,label]` (a new label arms the same
// point again); "ParadaFalha" is empty (wait for the
// test), `desligada`, `sem_papel` or `resultado=N`. Anything else: no point.
std::optional<StopPoint> ParseStopPoint(std::string_view parada, std::string_view falha);

// Counts the calls of the point's function and tells when the point is met.
// A new value of the keys starts counting again; a point is met once.
class StopCounter {
 public:
  void Configure(std::string_view parada, std::string_view falha);
  // Called before each call's work: counts it and says whether to stop here.
  bool Before(std::string_view function);
  // Called after each call's work.
  bool After(std::string_view function);
  const std::optional<StopPoint>& Point() const { return point_; }

 private:
  std::string keys_;
  std::optional<StopPoint> point_;
  int calls_ = 0;
  bool met_ = false;
};

}  // namespace kelunord::simulator
