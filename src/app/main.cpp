// kelunord-monitor: the windows where a display is present, else the headless host.
#include <iostream>

#include "app/headless_host.h"
#include "app/options.h"
#include "app/own_places.h"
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
  if (!options.headless && kelunord::platform::DisplayAvailable())
    return kelunord::ui::RunGui(argc, argv, options.driver, !options.noWatch);
#endif
#ifdef KELUNORD_WITH_WINUI
  if (!options.headless && kelunord::platform::DisplayAvailable())
    return kelunord::winui::RunGui(options.driver, !options.noWatch);
#endif
  return RunHeadless(options);
}
