#include "ui/dbus_tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QString>

namespace kelunord::ui {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Qt's own choice on X11: the D-Bus tray when a notification host is
// registered with the session bus's watcher, else the XEmbed tray. Elsewhere
// (Wayland) the D-Bus tray is the only one.
bool Decide() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  if (platform != QLatin1String("xcb")) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcher))) return false;
  QDBusInterface watcher(QString::fromLatin1(kWatcher), QStringLiteral("/StatusNotifierWatcher"),
                         QString::fromLatin1(kWatcher), bus);
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace

bool DBusTrayInUse() {
  // Qt decides once per run; so does this.
  static const bool dbus = Decide();
  return dbus;
}

}  // namespace kelunord::ui
