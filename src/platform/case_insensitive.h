#pragma once
// Windows matches file names without regard to case; this host does not.
#include <filesystem>
#include <string_view>

namespace kelunord::platform {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The existing entry of p's directory whose name equals p's file name without
// regard to ASCII case; p itself when it exists or when there is no such entry.
std::filesystem::path ResolveCaseless(const std::filesystem::path& p);

}  // namespace kelunord::platform
