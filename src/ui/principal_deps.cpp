/*
 * Extends the operator's dependencies with two desktop queries, stored as functions and asked only
 * when called; fileWake keeps its default false.
 */
#include "ui/principal_deps.h"

#include <QSystemTrayIcon>
#include <utility>

#include "ui/dbus_tray.h"

namespace kelunord::ui {

PrincipalDeps DesktopDeps(op::OperatorDeps deps) {
  PrincipalDeps principal;
  static_cast<op::OperatorDeps&>(principal) = std::move(deps);
  principal.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  principal.trayActivationOpens = &DBusTrayInUse;
  return principal;
}

}  // namespace kelunord::ui
