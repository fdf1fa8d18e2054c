#include "app/options.h"

#include <string_view>

#include "app/settings_cli.h"
#include "platform/text_columns.h"

namespace kelunord::app {
namespace {

// --set takes every following argument up to the next option.
constexpr const char* kSetValue = "N=V ...";

const OptionRow kOptions[] = {
    {"--headless", nullptr, "no window: serve until SIGINT or SIGTERM",
     [](Options& o, const std::string&) { o.headless = true; }},
    {"--driver", "PATH", "the driver library (default: KELUNORD_DRIVER, else the virtual printer installed beside "
                         "the program)",
     [](Options& o, const std::string& v) { o.driver = v; }},
    {"--no-watch", nullptr, "no file-system wake: poll every 50 ms only",
     [](Options& o, const std::string&) { o.noWatch = true; }},
#ifdef _WIN32
    {"--service", nullptr, "the Windows service: serve with no window, started and stopped by the service control "
                           "manager (the installer's \"serviço\" component)",
     [](Options& o, const std::string&) { o.service = true; }},
#endif
    {"--settings", nullptr, "print the settings, one Name=value per line",
     [](Options& o, const std::string&) { o.showSettings = true; }},
    {"--detect", nullptr, "look for the printer on COM1 to COM9 through the driver, saying for each port why not",
     [](Options& o, const std::string&) { o.detect = true; }},
    {"--set", kSetValue, "change settings as the settings dialog does (the settings below)",
     [](Options& o, const std::string& v) { o.set.push_back(v); }},
    {"--help", nullptr, "this text", [](Options& o, const std::string&) { o.help = true; }},
    {"--version", nullptr, "the program's version", [](Options& o, const std::string&) { o.version = true; }},
};

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

std::span<const OptionRow> MonitorOptions() { return kOptions; }

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    const size_t eq = a.find('=');
    const OptionRow* row = FindOption(a.substr(0, eq));
    if (!row || (eq != std::string::npos && !row->value)) {
      o.error = "unknown option: " + a;
      continue;
    }
    if (!row->value) {
      row->take(o, {});
    } else if (row->value == kSetValue) {
      if (eq != std::string::npos) row->take(o, a.substr(eq + 1));
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) row->take(o, argv[++i]);
      if (o.set.empty()) o.error = "--set needs Name=value";
    } else if (eq != std::string::npos) {
      row->take(o, a.substr(eq + 1));
    } else if (i + 1 < argc) {
      row->take(o, argv[++i]);
    } else {
      o.error = a + " needs " + row->value;
    }
  }
  return o;
}

std::string UsageText() {
  std::string text =
      "Usage: kelunord-monitor [--headless] [--driver PATH] [--no-watch]\n"
      "       kelunord-monitor --settings\n"
      "       kelunord-monitor --set Name=value ...\n"
      "\n"
      "Serves fiscal-printer command files (Zarovi32.cmd, Rerivu.cmd) dropped into\n"
      "the watch directory, calling the driver library and answering with Status.txt;\n"
      "with HttpPort set, also requests over HTTP.\n"
      "\n";
  // NAME, then its text from column 18 on.
  auto column = [](const std::string& name, std::string_view words) { return platform::ColumnEntry(name, words, 18); };
  for (const OptionRow& row : kOptions)
    text += column(std::string(row.name) + (row.value ? std::string(" ") + row.value : ""), row.help);
  text += "\nSettings (--set Name=value, shown by --settings):\n";
  for (const SettingInfo& s : AllSettings()) text += column(s.name, s.expected);
#ifdef _WIN32
  text +=
      "\n"
      "kelunord-monitor.exe is the window program and prints nothing; its console\n"
      "twin kelunord-monitor.com beside it serves the command line (a command\n"
      "prompt runs it for \"kelunord-monitor\").\n";
#else
  text +=
      "\n"
      "KELUNORD_PREFIX names the directory that stands for the Windows machine\n"
      "(drive C: is <prefix>/drive_c).\n";
  text +=
      "One monitor per printer, each on a prefix of its own: the system services\n"
      "kelunord-monitor@caixa1 and kelunord-monitor@caixa2 serve the prefixes\n"
      "/var/lib/kelunord-monitor/caixa1 and /var/lib/kelunord-monitor/caixa2, e.g.\n"
      "  sudo -u kelunord-monitor env KELUNORD_PREFIX=/var/lib/kelunord-monitor/caixa2 \\\n"
      "    kelunord-monitor --set COM=COM2\n"
      "  KELUNORD_PREFIX=/var/lib/kelunord-monitor/caixa2 kelunord-send 45\n";
#endif
  return text;
}

}  // namespace kelunord::app
