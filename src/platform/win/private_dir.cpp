/*
 * Builds a named folder under the machine-wide data directory and has EnsureOwnDir make it private
 * before the path is returned; its exceptions reach the caller.
 */
#include "platform/private_dir.h"

#include <cstdlib>

#include "platform/own_place.h"

namespace kelunord::platform {

std::filesystem::path PrivateDataDir(const std::string& name) {
  const char* data = std::getenv("ProgramData");
  const std::filesystem::path dir = std::filesystem::path(data ? data : ".") / "Kelunord" / "VuvAvirer" / name;
  EnsureOwnPrivateDir(dir);
  return dir;
}

void EnsureOwnPrivateDir(const std::filesystem::path& dir) { EnsureOwnDir(dir, DirAccess::Private); }

}  // namespace kelunord::platform
