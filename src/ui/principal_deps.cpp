#include "ui/principal_deps.h"

#include <QSystemTrayIcon>

#include "app/program_deps.h"
#include "ui/dbus_tray.h"

namespace kelunord::ui {

PrincipalDeps ProgramPrincipalDeps(const driver::DriverApi& api) {
  PrincipalDeps deps;
  static_cast<op::OperatorDeps&>(deps) = app::ProgramDeps(api);
  deps.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  deps.trayActivationOpens = &DBusTrayInUse;
  return deps;
}

}  // namespace kelunord::ui
