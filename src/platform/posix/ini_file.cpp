#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Accepts both LF and CRLF endings and drops them: "a\r\nb\n" gives "a" and "b", with no empty
// line after the last break.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// "[name]" with blanks allowed around; returns the name or nullopt.
std::optional<std::string> SectionName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  // Text after the bracket is ignored, so "[a] x" names section a, and "[]" gives an empty name
  // rather than nullopt.
  return Trim(t.substr(1, close - 1));
}

// A line without '=' has no key, nor has one whose first non-blank character is ';'. " k = v"
// gives "k".
std::optional<std::string> KeyOf(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string t = Trim(line);
  if (!t.empty() && t.front() == ';') return std::nullopt;
  return Trim(line.substr(0, eq));
}

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The file a name stands for: a symbolic link is followed to its target, so
// that the write lands there and the link stays a link.
std::filesystem::path FollowLinks(std::filesystem::path p) {
  namespace fs = std::filesystem;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(p, ec)) return p;
    fs::path target = fs::read_symlink(p, ec);
    if (ec) throw IniWriteError("cannot follow " + p.string() + ": " + ec.message());
    // A relative target counts from the link's own folder: /a/link pointing to ../b/f becomes
    // /a/../b/f.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  throw IniWriteError("too many symbolic links: " + p.string());
}

// Replaces the file's content in one step (temporary file and rename beside
// it) with the old file's permissions and owner. A file without any write
// bit is read-only, as the attribute is on Windows: refused, also for root.
void ReplaceIniFile(const std::filesystem::path& target, const std::string& text) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) throw IniWriteError(ErrnoText("cannot examine", target));
  if (exists && !S_ISREG(old.st_mode)) throw IniWriteError("not a regular file: " + target.string());
  if (exists && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    throw IniWriteError("read-only file: " + target.string());
  // A rename needs write access to the folder only, so without this check a file the user may not
  // write could still be replaced.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw IniWriteError(ErrnoText("cannot write", target));
  std::string tmp = (target.parent_path() / ".kelunord-ini-XXXXXX").string();
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw IniWriteError(ErrnoText("cannot write", target));
  auto fail = [&](const char* what) {
    const int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    throw IniWriteError(ErrnoText(what, target));
  };
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
    // Done before fchmod, since a change of owner can clear the set-id bits. EPERM is accepted:
    // the new file then keeps the owner it was created with.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) fail("cannot write");
  } else {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) fail("cannot write");
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write");
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail("cannot write");
  // Not handled through fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    throw IniWriteError(ErrnoText("cannot write", target));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    throw IniWriteError(ErrnoText("cannot replace", target));
  }
}

}  // namespace

void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  CheckProfileEntry(file, section, key, value);
  const std::filesystem::path target = FollowLinks(ResolveCaseless(ToHostPath(file)));
  std::vector<std::string> lines;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    try {
      lines = SplitLines(ReadFileBytes(target.string()));
    } catch (const std::exception& e) {
      throw IniWriteError(e.what());
    }
  }
  // Find the section and, inside it, the key or the place after its last entry.
  std::optional<size_t> sectionLine, keyLine, insertAt;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i])) {
      // Tested before the match below, so the section's own heading never becomes its end. Later
      // sections of the same name are not searched.
      if (sectionLine && !insertAt) insertAt = i;
      if (!sectionLine && EqualsIgnoringAsciiCase(*name, section)) sectionLine = i;
      continue;
    }
    if (sectionLine && !insertAt) {
      auto k = KeyOf(lines[i]);
      if (k && EqualsIgnoringAsciiCase(*k, key)) {
        keyLine = i;
        break;
      }
    }
  }
  if (keyLine) {
    // Keeps the key's spelling from the file, not the caller's.
    lines[*keyLine] = *KeyOf(lines[*keyLine]) + "=" + value;
  } else if (sectionLine) {
    // With the lines "[a]", "x=1", "", "[b]", insertAt is 3 and steps back to 2, so the entry
    // follows x=1 and the blank line stays before [b].
    size_t at = insertAt ? *insertAt : lines.size();
    while (at > *sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;  // before trailing blank lines
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  }
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  ReplaceIniFile(target, text);
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
  return ReadProfileStrings(file, section, {key}).front();
}

std::vector<std::optional<std::string>> ReadProfileStrings(const std::string& file, const std::string& section,
                                                           const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  std::string text;
  try {
    text = ReadFileBytes(file);
  } catch (const std::exception&) {
    return values;  // a missing file reads as missing keys, as the profile calls do
  }
  bool inSection = false;
  for (const auto& line : SplitLines(text)) {
    if (auto name = SectionName(line)) {
      inSection = EqualsIgnoringAsciiCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto k = KeyOf(line);
    if (!k) continue;
    for (size_t i = 0; i < keys.size(); ++i)  // the first line of a key holds its value
      if (!values[i] && EqualsIgnoringAsciiCase(*k, keys[i])) values[i] = Trim(line.substr(line.find('=') + 1));
  }
  return values;
}

}  // namespace kelunord::platform
