#include "platform/own_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/private_dir.h"

namespace kelunord::platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAsideMark = ".alheio-";

struct Trust {
  uid_t me = ::geteuid();
  std::optional<uid_t> also;
  bool operator()(uid_t uid) const { return uid == me || uid == 0 || (also && uid == *also); }
};

[[noreturn]] void Refuse(const fs::path& path, const std::string& why) {
  throw ForeignPlace("Recusado: " + path.string() + " " + why);
}

bool Below(const fs::path& p, const fs::path& folder) {
  if (folder.empty()) return false;
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
  return end == folder.end();
}

// Takes the write access of group and others away from this user's own
// place; false when that failed.
bool Tighten(const fs::path& p, mode_t mode) {
  if (::chmod(p.c_str(), mode & 07755) != 0) return false;
  std::fprintf(stderr, "kelunord-monitor: %s aceitava gravação do grupo ou de outros usuários; fechado a eles\n",
               p.c_str());
  return true;
}

// Walks from the root down to `path` with lstat; true when a symbolic link
// lies on the way (its target is then walked by the caller).
bool WalkPath(const fs::path& path, const fs::path& shared, const fs::path& tightenBelow, const Trust& trusted,
              const fs::path& named) {
  bool link = false;
  fs::path p;
  for (auto it = path.begin(); it != path.end(); ++it) {
    p /= *it;
    const bool last = std::next(it) == path.end();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) return link;  // nothing there yet: nothing to hold against it
      Refuse(named, std::string("não pôde ser examinado: ") + std::generic_category().message(errno));
    }
    if (!trusted(st.st_uid)) {
      if (p == path) Refuse(named, "pertence a outro usuário (uid " + std::to_string(st.st_uid) + "), não ao monitor");
      Refuse(named, "está na pasta " + p.string() + ", que pertence a outro usuário (uid " +
                       std::to_string(st.st_uid) + ")");
    }
    if (S_ISLNK(st.st_mode)) {
      link = true;
      continue;
    }
    const bool mine = st.st_uid == trusted.me && Below(p, tightenBelow) && p != shared;
    if (S_ISDIR(st.st_mode)) {
      // What is in a folder that others may write can be swapped, unless the
      // folder is sticky (as /tmp) or is the clients' own.
      const bool replaceable = (st.st_mode & 022) && !(st.st_mode & S_ISVTX) && p != shared &&
                               !(mine && Tighten(p, st.st_mode));
      if (replaceable && p == path) Refuse(named, "aceita gravação do grupo ou de outros usuários");
      if (replaceable)
        Refuse(named, "pode ser trocado por outro usuário: a pasta " + p.string() +
                         " aceita gravação do grupo ou de outros usuários");
      continue;
    }
    if (!last || !S_ISREG(st.st_mode)) Refuse(named, "não é um arquivo comum nem uma pasta");
    if ((st.st_mode & 022) && !(mine && Tighten(p, st.st_mode)))
      Refuse(named, "aceita gravação do grupo ou de outros usuários");
    if (st.st_nlink != 1) Refuse(named, "tem mais de um nome (outro nome do mesmo arquivo)");
  }
  return link;
}

std::string TimeMark() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames `name` in the folder `dirFd` to a fresh "<name>.alheio-<time>[-n]";
// returns the new name, empty when it could not be moved.
std::string MoveAsideAt(int dirFd, const std::string& name) {
  const std::string base = name + kAsideMark + TimeMark();
  for (int n = 0; n < 100; ++n) {
    const std::string aside = n ? base + "-" + std::to_string(n) : base;
    if (::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) return {};
  }
  return {};
}

void Notice(const fs::path& from, const fs::path& to) {
  std::fprintf(stderr, "kelunord-monitor: %s não era do monitor; posto de lado em %s\n", from.c_str(), to.c_str());
}

// A private folder holds this user's plain files and folders alone, closed to
// everybody else; anything else in it is moved aside.
void SweepPrivate(int fd, const fs::path& dir, uid_t me) {
  const int listFd = ::dup(fd);
  DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!list) {
    if (listFd >= 0) ::close(listFd);
    throw PrivateDirError("não foi possível ler a pasta privada do monitor");
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(list)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name.find(kAsideMark) == std::string::npos) names.push_back(name);
  }
  ::closedir(list);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const bool plain = (S_ISREG(st.st_mode) && st.st_nlink == 1) || S_ISDIR(st.st_mode);
    if (st.st_uid == me && plain) {
      if ((st.st_mode & 077) && ::fchmodat(fd, name.c_str(), st.st_mode & 07700, 0) != 0)
        throw PrivateDirError("não foi possível fechar o acesso à pasta privada do monitor");
      continue;
    }
    const std::string aside = MoveAsideAt(fd, name);
    if (aside.empty()) throw PrivateDirError("não foi possível pôr de lado um arquivo alheio na pasta privada do monitor");
    Notice(dir / name, dir / aside);
  }
}

}  // namespace

void CheckOwnPlace(const fs::path& path, const PlaceRules& rules) {
  Trust trusted;
  struct stat st {};
  if (!rules.ownerOf.empty() && ::stat(rules.ownerOf.c_str(), &st) == 0) trusted.also = st.st_uid;
  std::error_code ec;
  const fs::path literal = fs::absolute(path, ec).lexically_normal();
  auto normal = [&](const fs::path& p) { return p.empty() ? p : fs::absolute(p, ec).lexically_normal(); };
  const fs::path shared = normal(rules.shared), tightenBelow = normal(rules.tightenBelow);
  if (!WalkPath(literal, shared, tightenBelow, trusted, literal)) return;
  auto real = [&](const fs::path& p) { return p.empty() ? p : fs::weakly_canonical(p, ec); };
  const fs::path target = real(literal);
  if (ec) Refuse(path, "não pôde ser resolvido: " + ec.message());
  WalkPath(target, real(shared), real(tightenBelow), trusted, literal);
}

fs::path EnsureOwnDir(const fs::path& dir, DirAccess access) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  const uid_t me = ::geteuid();
  fs::path aside;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::mkdir(dir.c_str(), access == DirAccess::Private ? 0700 : 0755) != 0 && errno != EEXIST)
      throw PrivateDirError("não foi possível criar a pasta do monitor");
    struct stat st {};
    // Its own folder that it closed even to itself is opened again, not moved aside.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me && (st.st_mode & 0700) != 0700)
      ::chmod(dir.c_str(), (st.st_mode & 07777) | 0700);
    // O_NOFOLLOW | O_DIRECTORY: a link or anything but a directory in its place is not taken, never followed.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == me) {
      try {
        const mode_t wanted = access == DirAccess::Private ? (st.st_mode & 0700) | 0700 : st.st_mode & 07755;
        if ((st.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0)
          throw PrivateDirError("não foi possível fechar o acesso à pasta do monitor");
        if (access == DirAccess::Private) SweepPrivate(fd, dir, me);
      } catch (...) {
        ::close(fd);
        throw;
      }
      ::close(fd);
      return aside;
    }
    if (fd < 0 && errno != ELOOP && errno != ENOTDIR && errno != EACCES)
      throw PrivateDirError("não foi possível abrir a pasta do monitor");
    if (fd >= 0) ::close(fd);
    // Another user's, a link, a file, a FIFO...: moved aside, beside it.
    const int parent = ::open(dir.parent_path().empty() ? "." : dir.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string moved = parent >= 0 ? MoveAsideAt(parent, dir.filename().string()) : std::string();
    if (parent >= 0) ::close(parent);
    if (moved.empty())
      throw PrivateDirError("a pasta do monitor pertence a outro usuário e não pôde ser posta de lado");
    aside = dir.parent_path() / moved;
    Notice(dir, aside);
  }
  throw PrivateDirError("a pasta do monitor é trocada sem parar por outro usuário");
}

fs::path EnsureOwnPrefix() {
  const fs::path prefix = fs::absolute(PrefixDir()).lexically_normal();
  fs::path real = prefix;
  struct stat st {};
  if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && Trust{}(st.st_uid)) {
    CheckOwnPlace(prefix.parent_path());  // the link's own folders
    std::error_code ec;
    real = fs::canonical(prefix, ec);
    if (ec) throw ForeignPlace("Recusado: " + prefix.string() + " não pôde ser resolvido: " + ec.message());
  }
  try {
    if (!EnsureOwnDir(real, DirAccess::Shared).empty()) {
      std::error_code ec;
      fs::create_directories(ToHostPath(SystemDirectory()), ec);
    }
  } catch (const PrivateDirError& e) {
    throw ForeignPlace("Recusado: " + real.string() + ": " + e.what());
  }
  CheckOwnPlace(real, {.shared = {}, .ownerOf = {}, .tightenBelow = real});
  return real;
}

}  // namespace kelunord::platform
