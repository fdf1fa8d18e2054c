#pragma once
// The operator flows' real needs: the loaded driver library, the
// registry-backed settings store, the driver INI file in the system
// directory, the activity log of the program, and the HTTP interface on
// cpp-httplib when HttpPort is set.
#include <functional>

#include "operator/operator_deps.h"
#include "settings/http_settings.h"

namespace kelunord::app {

op::OperatorDeps ProgramDeps(const driver::DriverApi& api);

// Starts the HTTP interface with the settings `load` gives.
op::HttpStart HttpStartFrom(std::function<settings::HttpSettings()> load);

}  // namespace kelunord::app
