#include "ui/principal_deps.h"

#include <QSystemTrayIcon>

namespace kelunord::ui {

PrincipalDeps ProgramDeps(const driver::DriverApi& api) {
  PrincipalDeps deps;
  static_cast<op::OperatorDeps&>(deps) = op::ProgramDeps(api);
  deps.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  return deps;
}

}  // namespace kelunord::ui
