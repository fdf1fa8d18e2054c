#pragma once
// Names of the generated help pages.
#include <cstdint>
#include <string>

namespace kelunord::help {

// "comando-045.html".
std::string CommandPageName(int32_t number);

}  // namespace kelunord::help
