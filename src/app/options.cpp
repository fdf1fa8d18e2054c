#include "app/options.h"

namespace kelunord::app {

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--no-watch") o.noWatch = true;
    else if (a == "--settings") o.showSettings = true;
    else if (a == "--driver" && i + 1 < argc) o.driver = argv[++i];
    else if (a.rfind("--driver=", 0) == 0) o.driver = a.substr(9);
    else if (a == "--set") {
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) o.set.push_back(argv[++i]);
      if (o.set.empty()) o.error = "--set needs Name=value";
    } else {
      o.error = "unknown option: " + a;
    }
  }
  return o;
}

std::string UsageText() {
  return "Usage: kelunord-monitor [--headless] [--driver PATH] [--no-watch]\n"
         "       kelunord-monitor --settings\n"
         "       kelunord-monitor --set Name=value ...\n"
         "\n"
         "Serves fiscal-printer command files (Zarovi32.cmd, Rerivu.cmd) dropped into\n"
         "the watch directory, calling the driver library and answering with Status.txt.\n"
         "\n"
         "  --headless     no window: serve until SIGINT or SIGTERM\n"
         "  --driver PATH  the driver library (default: KELUNORD_DRIVER, else the\n"
         "                 virtual printer installed beside the program)\n"
         "  --no-watch     no file-system wake: poll every 50 ms only\n"
         "  --settings     print the settings, one Name=value per line\n"
         "  --set N=V ...  change settings as the settings dialog does\n"
         "                 (COM, Path, ExeMode, AutoStart, ArqLog, RunAtStartup)\n"
         "  --help, --version\n"
         "\n"
         "KELUNORD_PREFIX names the directory that stands for the Windows machine\n"
         "(drive C: is <prefix>/drive_c).\n";
}

}  // namespace kelunord::app
