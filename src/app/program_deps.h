#pragma once
// The operator flows' real needs, which main hands to the windows: the loaded
// driver library, the registry-backed settings store, the driver INI file in
// the system directory, the activity log of the program, and the HTTP
// interface (http/) when HttpPort is set, else only the keys of an earlier
// run, guarded while it is off.
#include <functional>

#include "operator/operator_deps.h"
#include "settings/http_settings.h"

namespace kelunord::app {

op::OperatorDeps ProgramDeps(const driver::DriverApi& api);

// Starts the HTTP interface with the settings `load` gives.
op::HttpStart HttpStartFrom(std::function<settings::HttpSettings()> load);

}  // namespace kelunord::app
