// HKEY_LOCAL_MACHINE on Linux: the prefix's system.reg, a registry export that
// a person can read and edit; the Run key: XDG autostart entries.
#include "settings/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/case_insensitive.h"
#include "platform/own_place.h"
#include "platform/paths.h"
#include "platform/posix/unique_fd.h"
#include "settings/posix/autostart_entry.h"
#include "settings/posix/reg_document.h"
#include "settings/startup_command.h"

namespace kelunord::settings {
namespace {

namespace fs = std::filesystem;
using platform::posix::Fd;
using posix::RegDocument;

constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string RootName(RootKey) { return "HKEY_LOCAL_MACHINE"; }

std::string FullKey(RootKey root, const std::string& key) {
  return RootName(root) + "\\" + posix::NormalizeKeyPath(key);
}

bool IsRunKey(RootKey root, const std::string& key) {
  return root == RootKey::LocalMachine && platform::EqualsIgnoringAsciiCase(posix::NormalizeKeyPath(key), kRunKey);
}

std::string SystemError(const std::string& what, const fs::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

// The whole file; nullopt when it does not exist. Throws RegistryError.
std::optional<std::string> ReadWhole(const fs::path& p) {
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw RegistryError(SystemError("cannot open", p));
  }
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RegistryError(SystemError("cannot read", p));
    if (n == 0) return data;
    data.append(buf, static_cast<size_t>(n));
  }
}

// Replaces the file at once and whole: a temporary file in the same
// directory, flushed to disk, renamed over it. The file keeps its mode, less
// any write access of group and others: only its owner may change it.
void ReplaceFile(const fs::path& p, const std::string& bytes) {
  std::string tmp = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
  Fd f(::mkstemp(tmp.data()));
  if (f.fd < 0) throw RegistryError(SystemError("cannot write", p));
  struct stat st {};
  mode_t mode;
  if (::stat(p.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(f.fd, mode & ~mode_t{022});
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (!ok || ::fsync(f.fd) != 0 || ::rename(tmp.c_str(), p.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    throw RegistryError(SystemError("cannot write", p));
  }
}

// Writers of system.reg take this lock around read, change and rewrite, so
// that none of them loses another's values. Readers need none: a rewrite
// appears by rename. The lock file is its owner's alone: anyone who could
// open it could hold the lock and stop every writer.
class FileLock {
 public:
  explicit FileLock(const fs::path& p) : fd_(OpenOwn(p)) {
    if (fd_.fd < 0) throw RegistryError(SystemError("cannot lock", p));
    struct stat st {};
    if (::fstat(fd_.fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077)) ::fchmod(fd_.fd, 0600);
    while (::flock(fd_.fd, LOCK_EX) != 0)
      if (errno != EINTR) throw RegistryError(SystemError("cannot lock", p));
  }

 private:
  static int OpenOwn(const fs::path& p) {
    try {
      platform::CheckOwnPlace(p, {.shared = {}, .ownerOf = p.parent_path(), .tightenBelow = p.parent_path()});
    } catch (const platform::ForeignPlace& e) {
      throw RegistryError(e.what());
    }
    return ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }

  Fd fd_;
};

fs::path SystemRegPath() { return platform::PrefixDir() / "system.reg"; }

// The settings decide what the monitor serves and to whom: a file that
// another user owns or could have put in place is refused, never read. A
// client reading the monitor's settings trusts the owner of the prefix.
RegDocument LoadDocument(const fs::path& p) {
  try {
    platform::CheckOwnPlace(p, {.shared = {}, .ownerOf = p.parent_path(), .tightenBelow = p.parent_path()});
  } catch (const platform::ForeignPlace& e) {
    throw RegistryError(e.what());
  }
  std::optional<std::string> text = ReadWhole(p);
  if (!text || text->empty()) return RegDocument();
  try {
    return RegDocument::Parse(*text);
  } catch (const posix::RegParseError& e) {
    throw RegistryUnreadable(p.string(), e.line, e.reason);
  }
}

// Read, change and rewrite system.reg under the lock; `change` returns whether
// it changed anything.
template <class Change>
bool UpdateSystemReg(Change change) {
  const fs::path p = SystemRegPath();
  FileLock lock(p.string() + ".lock");
  RegDocument doc = LoadDocument(p);
  if (!change(doc)) return false;
  ReplaceFile(p, doc.Serialize());
  return true;
}

// $XDG_CONFIG_HOME/autostart, default ~/.config/autostart.
fs::path AutostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return fs::path(config) / "autostart";  // only an absolute one counts
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".config" / "autostart";
}

// A value name becomes a file name: one that would name another directory is refused.
std::optional<fs::path> AutostartEntryPath(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return std::nullopt;
  return platform::ResolveCaseless(AutostartDir() / (name + ".desktop"));
}

std::optional<RegValue> ReadAutostart(const std::string& name) {
  auto p = AutostartEntryPath(name);
  if (!p) return std::nullopt;
  std::optional<std::string> text = ReadWhole(*p);
  if (!text) return std::nullopt;
  std::optional<std::string> exec = posix::ExecOfEntry(*text);
  return RegValue::Text(exec ? posix::PathFromExecValue(*exec) : std::string());
}

// The login start runs the program the way this run was configured: a prefix
// other than the default one and a driver other than the virtual printer.
posix::StartupEnvironment StartupEnvironmentOfThisRun() {
  posix::StartupEnvironment env;
  std::error_code ec;
  if (const char* p = std::getenv("KELUNORD_PREFIX"); p && *p) {
    const fs::path prefix = fs::absolute(p, ec);
    if (prefix.lexically_normal() != platform::DefaultPrefixDir().lexically_normal())
      env.emplace_back("KELUNORD_PREFIX", prefix.lexically_normal().string());
  }
  const std::string driver = StartupDriver();
  if (!driver.empty()) env.emplace_back("KELUNORD_DRIVER", fs::absolute(driver, ec).lexically_normal().string());
  return env;
}

void WriteAutostart(const std::string& name, const RegValue& value) {
  auto p = AutostartEntryPath(name);
  if (!p) throw RegistryError("cannot use \"" + name + "\" as the name of an autostart entry");
  if (value.type != RegType::String)
    throw RegistryError("the autostart entry " + p->string() + " holds only a program path");
  std::error_code ec;
  fs::create_directories(p->parent_path(), ec);
  if (ec) throw RegistryError("cannot create " + p->parent_path().string() + ": " + ec.message());
  ReplaceFile(*p, posix::AutostartEntryText(name, value.text, StartupEnvironmentOfThisRun()));
}

class SystemRegistry final : public Registry {
 public:
  std::optional<RegValue> Read(RootKey root, const std::string& key, const std::string& name,
                               bool createKey) override {
    try {
      if (IsRunKey(root, key)) return ReadAutostart(name);
      const std::string full = FullKey(root, key);
      RegDocument doc = LoadDocument(SystemRegPath());
      if (!doc.HasKey(full)) {
        if (createKey) CreateKeyQuietly(full);
        return std::nullopt;
      }
      return doc.Find(full, name);
    } catch (const std::exception&) {
      return std::nullopt;  // a value that cannot be read reads as missing
    }
  }

  void Write(RootKey root, const std::string& key, const std::string& name, const RegValue& value,
             bool createKey) override {
    if (value.type != RegType::String && value.type != RegType::DWord)
      throw RegistryError("only text and 32-bit integer values are written");
    if (IsRunKey(root, key)) return WriteAutostart(name, value);
    const std::string full = FullKey(root, key);
    UpdateSystemReg([&](RegDocument& doc) {
      if (!createKey && !doc.HasKey(full))
        throw RegistryError("the key " + full + " does not exist in " + SystemRegPath().string());
      doc.Set(full, name, value);
      return true;
    });
  }

  void CheckReadable(RootKey) override { LoadDocument(SystemRegPath()); }

  bool Delete(RootKey root, const std::string& key, const std::string& name) override {
    try {
      if (IsRunKey(root, key)) {
        auto p = AutostartEntryPath(name);
        return p && ::unlink(p->c_str()) == 0;
      }
      const std::string full = FullKey(root, key);
      return UpdateSystemReg([&](RegDocument& doc) { return doc.Remove(full, name); });
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  // Opening a key with creation does not look at the outcome.
  static void CreateKeyQuietly(const std::string& full) {
    try {
      UpdateSystemReg([&](RegDocument& doc) {
        if (doc.HasKey(full)) return false;
        doc.AddKey(full);
        return true;
      });
    } catch (const std::exception&) {
    }
  }
};

}  // namespace

void CheckRegistryPlace() {
  const fs::path p = SystemRegPath();
  platform::CheckOwnPlace(p, {.shared = {}, .ownerOf = p.parent_path(), .tightenBelow = p.parent_path()});
}

std::string SettingsPlace() { return SystemRegPath().string(); }

Registry& PlatformRegistry() {
  static SystemRegistry registry;
  return registry;
}

}  // namespace kelunord::settings
