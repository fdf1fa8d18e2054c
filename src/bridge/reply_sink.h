#pragma once
// Where the answer to a request goes. The file bridge answers in Status.txt
// (and the legacy retorno.txt); another front end can keep it for itself.
#include <array>
#include <cstdint>
#include <string>

namespace kelunord::bridge {

// What one driver call of a dispatched request gave.
struct DispatchResult {
  int32_t result = -1;                  // the driver's result code; -1 for an unassigned command
  std::array<int32_t, 4> values{};      // the status values queried after a success, else 0
};

class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // Runs before every driver call: secures what the answer needs, so a
  // request that runs can be answered. Throws when it cannot; the request
  // is then not executed.
  virtual void Reserve() = 0;
  // After a successful legacy request, before its status: the driver
  // library's legacy return file is complete.
  virtual void LegacyReturn() = 0;
  // The status answer (the one line, without CR LF). `result` is null when
  // the line was decided without a driver call of its own (a refused legacy
  // request, an oversized command file).
  virtual void Status(const std::string& line, const DispatchResult* result) = 0;
};

}  // namespace kelunord::bridge
