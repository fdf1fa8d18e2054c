#pragma once
// What the main window needs of an HTTP interface, whatever serves it: a
// companion of the run control whose queue's handle turns ready while a
// request waits. The program's own comes from app/program_deps.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"

namespace kelunord::op {

class HttpHost : public bridge::CycleCompanion {
 public:
  // Ready while a request waits.
  virtual intptr_t WaitHandle() = 0;
  // Runs one waiting request on the bridge's thread.
  virtual void RunOne() = 0;
};

// Starts the HTTP interface for this bridge and watch directory (the Path
// setting, read on the bridge's thread); nullptr when it is off. Throws when
// the settings refuse it.
using HttpStart = std::function<std::unique_ptr<HttpHost>(bridge::CommandBridge&, const std::string& watchDir)>;

}  // namespace kelunord::op
