/*
 * Sets up the throw-away directory a benchmark runs in and hands its settings to the monitor. The
 * constructor chooses the place and layout by host, and SetSetting collects values in a map. A
 * native prefix rewrites system.reg on each such call, while under Wine nothing reaches the
 * registry until ApplySettings runs regedit, so that call has to follow the last SetSetting and
 * precede the program's start. Host names are parsed and a free port is found here as well.
 */
#include "bench_prefix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "bench_spawn.h"

namespace kelunord::bench {
namespace fs = std::filesystem;

const char* HostName(Host host) {
  switch (host) {
    case Host::Headless: return "headless";
    case Host::QtWindow: return "Qt window";
    case Host::WineHeadless: return "Wine headless";
    case Host::WineWindow: return "Win32 window";
  }
  return "?";
}

bool UnderWine(Host host) { return host == Host::WineHeadless || host == Host::WineWindow; }

std::vector<Host> ParseHosts(const std::string& text) {
  std::vector<Host> hosts;
  size_t from = 0;
  // The <= lets an empty last item through, so "" and "qt," both end in the exception rather than
  // being accepted silently.
  while (from <= text.size()) {
    // Without a further comma this becomes text.size(), and from then moves one past it, which
    // ends the loop: for "qt", comma is 2 and from becomes 3.
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string one = text.substr(from, comma - from);
    if (one == "headless") hosts.push_back(Host::Headless);
    else if (one == "qt") hosts.push_back(Host::QtWindow);
    else if (one == "wine-headless") hosts.push_back(Host::WineHeadless);
    else if (one == "wine-window") hosts.push_back(Host::WineWindow);
    else throw std::runtime_error("unknown host \"" + one + "\" (headless, qt, wine-headless, wine-window)");
    from = comma + 1;
  }
  return hosts;
}

// Under Wine the directory has to lie in drive_c, since the Windows programs reach it through C:.
// An empty TMPDIR counts as unset.
Prefix::Prefix(Host host) : wine_(UnderWine(host)) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path parent = wine_ ? fs::path(WinePrefixDir()) / "drive_c" : fs::path(tmp && *tmp ? tmp : "/tmp");
  std::string tmpl = (parent / "kelunord-bench-XXXXXX").string();
  // mkdtemp() replaces the X's in tmpl itself, so the string holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
  root_ = tmpl;
  // In both layouts the watch directory is a subdirectory of the root, which keeps settings files
  // and program output written to the root out of the watched files.
  if (wine_) {
    watch_ = root_ / "watch";
    fs::create_directories(watch_);
  } else {
    watch_ = root_ / "drive_c";
    fs::create_directories(watch_ / "windows" / "system32");
  }
}

Prefix::~Prefix() {
  std::error_code ec;
  // The error_code form reports failure without throwing for it, as suits a destructor; what can't
  // be removed stays behind.
  fs::remove_all(root_, ec);
}

// Numbering starts at 0 on each call, so a second call overwrites the first files instead of
// adding to them.
void Prefix::AddOtherFiles(int count) const {
  for (int i = 0; i < count; ++i) {
    std::ofstream(watchDir() / ("venda" + std::to_string(i) + ".dat")) << "x";
  }
}

// Setting a name again replaces its value. The native file is written anew from the whole map, so
// it holds the earlier settings too.
void Prefix::SetSetting(const std::string& name, uint32_t value) {
  settings_[name] = value;
  if (!wine_) WriteSettings(root_ / "system.reg");
}

void Prefix::WriteSettings(const fs::path& file) const {
  // The Windows build keeps its settings in the registry's 32-bit view, which
  // the 64-bit regedit names so.
  const char* key = wine_ ? "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Kelunord\\VuvAvirer]\r\n"
                          : "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n";
  std::ofstream reg(file, std::ios::binary | std::ios::trunc);
  reg << "Windows Registry Editor Version 5.00\r\n\r\n";
  // Under Wine the key outlives the run: the last one's settings go first.
  if (wine_) reg << "[-" << (key + 1) << "\r\n";
  // Has to follow the deletion line: regedit takes the file in order, and the other way round the
  // new values would be removed again.
  reg << key;
  if (wine_) {
    std::string path;
    // Backslashes are doubled because a .reg string treats one as an escape: C:\a is written as
    // C:\\a.
    for (char c : windowsWatchDir()) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    reg << "\"Path\"=\"" << path << "\"\r\n";
  }
  for (const auto& [n, v] : settings_) {
    // A dword is written as eight hex digits, zero-padded: 8080 becomes 00001f90.
    char dword[16];
    std::snprintf(dword, sizeof dword, "%08x", v);
    reg << "\"" << n << "\"=dword:" << dword << "\r\n";
  }
}

// The file name alone is enough because a Wine root is a direct child of drive_c.
std::string Prefix::windowsRoot() const { return "C:\\" + root_.filename().string(); }

std::string Prefix::windowsWatchDir() const { return windowsRoot() + "\\watch"; }

void Prefix::ApplySettings() const {
  if (!wine_) return;
  WriteSettings(root_ / "settings.reg");
  const std::string file = windowsRoot() + "\\settings.reg";
  const pid_t pid = Spawn({WineLoader(), "regedit", "/S", file}, WineEnv(), root_ / "regedit.out");
  int st = 0;
  // Waits for regedit to finish, so the settings are in place when this returns; death by a signal
  // counts as failure, like a nonzero exit code.
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("regedit did not take " + file);
}

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks bind() to choose a free one; getsockname()
  // then reads the choice back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

}  // namespace kelunord::bench
