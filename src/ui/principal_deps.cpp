#include "ui/principal_deps.h"

#include <QSystemTrayIcon>

#include "ui/dbus_tray.h"

namespace kelunord::ui {

PrincipalDeps ProgramDeps(const driver::DriverApi& api) {
  PrincipalDeps deps;
  static_cast<op::OperatorDeps&>(deps) = op::ProgramDeps(api);
  deps.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  deps.trayActivationOpens = &DBusTrayInUse;
  return deps;
}

}  // namespace kelunord::ui
