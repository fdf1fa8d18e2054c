#include "platform/dir_names.h"

#include <system_error>

#include "platform/case_insensitive.h"

namespace kelunord::platform {

// Names already match without regard to case here: this scan finds only what
// a case-sensitive directory holds in another case, and is left uncached.
std::optional<std::string> FindEntryCaseless(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(n, name)) return n;
  }
  return std::nullopt;
}

}  // namespace kelunord::platform
