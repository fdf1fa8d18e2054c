// kelunord-monitor: the windows where a display is present, else the headless
// host. Here the program is put together: the driver library and the real
// settings store, INI file and HTTP interface, handed to the windows.
#include <iostream>

#include "app/detect_cli.h"
#include "app/driver_load.h"
#include "app/exit_status.h"
#include "app/headless_host.h"
#include "app/options.h"
#include "app/own_places.h"
#include "app/program_deps.h"
#include "app/settings_cli.h"
#include "bridge/activity_log.h"
#include "platform/console_text.h"
#include "platform/display.h"
#include "settings/log_settings.h"
#include "settings/startup_command.h"

#ifdef _WIN32
#include "app/win/service_main.h"
#endif
#ifdef KELUNORD_WITH_GUI
#include "ui/gui_entry.h"
#endif
#ifdef KELUNORD_WITH_WINUI
#include "winui/gui_entry.h"
#endif

namespace {

// The windows on the program's own dependencies. The driver library is
// loaded once the windows can show why it did not load, and lives until they
// are gone.
template <class Gui>
[[maybe_unused]] int RunWindows(Gui& gui, const kelunord::app::Options& options) {
  const auto library =
      kelunord::app::LoadDriverLibrary(options.driver, [&gui](const std::string& why) { gui.ShowFailure(why); });
  if (!library) return kelunord::app::kExitNoDriver;
  return gui.Run(kelunord::app::ProgramDeps(library->Api()), !options.noWatch);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelunord::app;
  // Whatever the console's code page, the texts read right (values from the
  // machine are converted where they join them).
  kelunord::platform::UseUtf8StandardStreams();
  Options options = ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::cerr << "kelunord-monitor: " << options.error << "\n" << UsageText();
    return 2;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "Kelunord MONITOR 2.15\n";
    return 0;
  }
  kelunord::settings::SetStartupDriver(options.driver);  // the login start entry repeats it
  if (options.showSettings || !options.set.empty()) return RunSettingsCommand(options);
  if (options.detect) return RunDetectCommand(options);
  try {
    // Nothing is loaded from a place that a client could have put there.
    SecureMonitorPlaces();
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << std::endl;
    return 1;
  }
  kelunord::bridge::ActivityLog::SetSizeLimit(kelunord::settings::LoadLogSizeLimit());
#ifdef _WIN32
  if (options.service) return RunAsService(options);
#endif
#ifdef KELUNORD_WITH_GUI
  if (!options.headless && kelunord::platform::DisplayAvailable()) {
    kelunord::ui::GuiEntry gui(argc, argv);
    return RunWindows(gui, options);
  }
#endif
#ifdef KELUNORD_WITH_WINUI
  if (!options.headless && kelunord::platform::DisplayAvailable()) {
    kelunord::winui::GuiEntry gui;
    return RunWindows(gui, options);
  }
#endif
  return RunHeadless(options);
}
