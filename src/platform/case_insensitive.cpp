/*
 * Folds ASCII case to compare names, and finds the spelling a directory really holds, looking
 * through it only when the exact name is absent.
 */
#include "platform/case_insensitive.h"

#include <system_error>

#include "platform/dir_names.h"

namespace kelunord::platform {
namespace fs = std::filesystem;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Bytes outside A-Z, those of UTF-8 letters included, must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

fs::path ResolveCaseless(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and is returned as
  // is.
  if (fs::exists(fs::symlink_status(p, ec))) return p;
  const std::string name = p.filename().string();
  if (name.empty()) return p;
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::optional<std::string> entry = FindEntryCaseless(dir, name);
  if (!entry) return p;
  // A bare name stays bare: the "." served only the lookup.
  return p.has_parent_path() ? dir / *entry : fs::path(*entry);
}

}  // namespace kelunord::platform
