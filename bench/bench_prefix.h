#pragma once
// Where a process benchmark runs: the host of the bridge it starts, and a
// throw-away prefix with its watch directory and settings.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelunord::bench {

// Which host of the bridge a benchmark starts: `--headless`, or the Qt
// window host on Qt's offscreen platform (no display needed; AutoStart set
// so that it serves from the start, as a tray program does); or the Windows
// build under Wine (wine64, in the Wine prefix $WINEPREFIX, which bench/run.sh
// --wine makes): `kelunord-monitor.com --headless`, or the Win32 window host
// `kelunord-monitor.exe` (tray mode, AutoStart set; needs $DISPLAY). The
// Windows programs are taken from $KELUNORD_BENCH_WINDOWS_BIN, the loader
// from $KELUNORD_WINE (default wine64).
enum class Host { Headless, QtWindow, WineHeadless, WineWindow };

// A loopback TCP port free at the moment of asking, for a monitor's HTTP
// interface or a floor.
int FreePort();
const char* HostName(Host host);
bool UnderWine(Host host);
// "headless", "qt", "wine-headless", "wine-window", comma-separated, from the
// command line; throws on anything else.
std::vector<Host> ParseHosts(const std::string& text);

// A fresh prefix (the stand-in Windows machine) under $TMPDIR, removed at the
// end. Under Wine, a fresh watch directory in the Wine prefix's drive C:,
// named in the monitor's settings (which start afresh for every prefix).
class Prefix {
 public:
  explicit Prefix(Host host = Host::Headless);
  ~Prefix();
  Prefix(const Prefix&) = delete;
  Prefix& operator=(const Prefix&) = delete;
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& watchDir() const { return watch_; }
  bool wine() const { return wine_; }
  // Under Wine: the watch directory as the Windows programs name it (C:\...).
  std::string windowsWatchDir() const;
  // Fills the watch directory with `count` unrelated files.
  void AddOtherFiles(int count) const;
  // A DWORD setting in the prefix's registry (HttpPort, AutoStart).
  void SetSetting(const std::string& name, uint32_t value);
  // Under Wine, puts the settings into Wine's registry (the monitor does it
  // before it starts); elsewhere SetSetting has already written them.
  void ApplySettings() const;

 private:
  void WriteSettings(const std::filesystem::path& file) const;
  std::string windowsRoot() const;  // root() as the Windows programs name it

  bool wine_ = false;
  std::filesystem::path root_, watch_;
  std::map<std::string, uint32_t> settings_;
};

}  // namespace kelunord::bench
