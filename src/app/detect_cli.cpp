/*
 * Looks for the printer on the serial ports through the driver library and prints the report on
 * standard output, failures on standard error. The steps depend on each other: the stored settings
 * give the watch directory and the current port, the directory's lock is tried next, and only then
 * is the driver loaded and the search run. Each early return carries its own exit status.
 */
#include "app/detect_cli.h"

#include <iostream>
#include <memory>

#include "app/driver_load.h"
#include "app/exit_status.h"
#include "driver/driver_ini.h"
#include "operator/printer_detect.h"
#include "platform/case_insensitive.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/machine_text.h"
#include "settings/TStatus.h"
#include "settings/settings_check.h"
#include "settings/settings_store.h"

namespace kelunord::app {

int RunDetectCommand(const Options& options) {
  try {
    settings::TStatus status;
    bool logEnabled = false;
    try {
      settings::LoadServingSettings(status, logEnabled);  // the defaults could name the wrong port and folder
    } catch (const settings::SettingsRefused& e) {
      std::cerr << "kelunord-monitor: " << e.what() << std::endl;
      return kExitSettingsRefused;
    }
    // The watch directory's lock keeps a monitor from starting on the port meanwhile.
    std::unique_ptr<platform::DirectoryLock> lock;
    // The lock is held until the function returns, so it covers the whole search. It is declared
    // before the library, so the library is destroyed first and the lock released last.
    try {
      lock = std::make_unique<platform::DirectoryLock>(status.Path);
    } catch (const platform::DirectoryLocked&) {
      std::cerr << "kelunord-monitor: um monitor está atendendo a pasta \"" << platform::MachineTextToUtf8(status.Path)
                << "\" e usa a porta da impressora: pare-o antes de procurá-la.\n";
      // With this exception the lock pointer stays null and the search goes on without one.
      return kExitFailure;
    } catch (const platform::FileOpenError&) {
      // No watch directory: no monitor serves it.
    }
    const auto library = LoadDriverLibrary(options.driver);
    if (!library) return kExitNoDriver;
    const op::Detection found = op::DetectPrinter(library->Api(), driver::WriteDriverIni, status.COM);
    for (const std::string& line : op::DetectionReport(found, status.COM)) std::cout << line << "\n";
    // The hint appears only when the port found differs from the stored one: with COM1 stored and
    // COM2 found it is printed, with "com2" stored it is not.
    if (found.found && !platform::EqualsIgnoringAsciiCase(*found.found, status.COM))
      std::cout << "Para usá-la: kelunord-monitor --set COM=" << *found.found << "\n";
    return found.found ? kExitDone : kExitFailure;
  } catch (const std::exception& e) {
    // Whatever the inner handlers do not name ends here; the lock and library are already released
    // by then.
    std::cerr << "kelunord-monitor: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace kelunord::app
