/*
 * Makes a directory under the prefix for this user alone: it is created if missing, opened without
 * following a link, then checked and tightened through that descriptor, so that owner and mode
 * concern one object even if the name changes meanwhile.
 */
#include "platform/private_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/paths.h"

namespace kelunord::platform {

std::filesystem::path PrivateDataDir(const std::string& name) {
  const std::filesystem::path dir = PrefixDir() / name;
  MakePrivateDir(dir);
  return dir;
}

void MakePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // An error here is dropped: without a parent, mkdir below fails and throws.
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw PrivateDirError("não foi possível criar a pasta privada do monitor");
  // O_NOFOLLOW | O_DIRECTORY: a link or anything but a directory in its place is refused, not followed.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw PrivateDirError("a pasta privada do monitor não é uma pasta");
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
  // Mode 0750 & 077 leaves 050, so fchmod runs; 0700 leaves 0 and needs none.
  const bool closed = ours && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!ours) throw PrivateDirError("a pasta privada do monitor pertence a outro usuário");
  if (!closed) throw PrivateDirError("não foi possível fechar o acesso à pasta privada do monitor");
}

}  // namespace kelunord::platform
