/*
 * Names a folder under the machine's data directory; its path is returned only after EnsureOwnDir
 * has accepted it as private.
 */
#include "platform/private_dir.h"

#include "platform/own_place.h"
#include "platform/paths.h"

namespace kelunord::platform {

std::filesystem::path PrivateDataDir(const std::string& name) {
  const std::filesystem::path dir = MachineDataDir() / name;
  EnsureOwnPrivateDir(dir);
  return dir;
}

void EnsureOwnPrivateDir(const std::filesystem::path& dir) { EnsureOwnDir(dir, DirAccess::Private); }

}  // namespace kelunord::platform
