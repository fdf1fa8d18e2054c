// The tray icon in a D-Bus notification area, the way KDE Plasma and GNOME's
// AppIndicator extension host it. Run on a private session bus and an X
// display of its own (dbus-run-session, xvfb-run): a stand-in for the
// desktop's watcher makes Qt put the icon on D-Bus, and the test clicks it as
// the desktop does, through the item's Activate and ContextMenu calls, then
// reads the menu the desktop would show.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include "ui/UnitPrincipal.h"
#include "ui/dbus_tray.h"
#include "ui/tray_icon.h"
#include "ui_world.h"

using namespace kelunord;
using kelunord::testing::UiWorld;

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

// The desktop's watcher with a host registered: the items that register with it.
class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

 public:
  bool HostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }
  QStringList Items() const {
    QMutexLocker lock(&mutex_);
    return items_;
  }

 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    QMutexLocker lock(&mutex_);
    // An item names its bus service, or only its object path on the caller's connection.
    items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  mutable QMutex mutex_;
  QStringList items_;
};

// A call on the desktop's connection, answered while the events run (the
// item is served on this very thread).
QDBusMessage Call(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCall pending = bus.asyncCall(call);
  if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 20000)) return {};
  return pending.reply();
}

// A dbusmenu layout's children as the desktop shows them: labels in order,
// "-" for a separator.
QStringList Labels(const QDBusArgument& layout) {
  int id = 0;
  QVariantMap properties;
  QVariantList children;
  layout.beginStructure();
  layout >> id >> properties >> children;
  layout.endStructure();
  QStringList labels;
  for (const QVariant& child : children) {
    const QDBusArgument item = child.value<QDBusArgument>();
    int childId = 0;
    QVariantMap childProperties;
    QVariantList grandChildren;
    item.beginStructure();
    item >> childId >> childProperties >> grandChildren;
    item.endStructure();
    if (childProperties.value(QStringLiteral("visible"), true).toBool())
      labels << (childProperties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                     ? QStringLiteral("-")
                     : childProperties.value(QStringLiteral("label")).toString());
  }
  return labels;
}

}  // namespace

class DBusTrayTest : public QObject {
  Q_OBJECT
  QThread watcherThread_;
  Watcher* watcher_ = nullptr;

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      QFAIL("run under xvfb-run and dbus-run-session, on the xcb platform");
    // The watcher answers on a connection and a thread of its own: Qt asks it
    // with blocking calls from this thread.
    watcher_ = new Watcher;
    watcher_->moveToThread(&watcherThread_);
    watcherThread_.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
    QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher_,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(bus.registerService(QString::fromLatin1(kWatcherService)));
  }
  void cleanupTestCase() {
    watcherThread_.quit();
    watcherThread_.wait();
    delete watcher_;
  }

  void clickOpensTheWindowAndTheMenuIsExported() {
    QVERIFY(ui::DBusTrayInUse());
    UiWorld world;
    world.stored.ExeMode = 1;  // the tray alone: the window waits for the icon
    ui::PrincipalDeps deps = world.Deps();
    deps.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    deps.trayActivationOpens = &ui::DBusTrayInUse;  // the program's own choice
    world.UseDeps(deps);
    world.Start();
    ui::TFormPrincipal& m = world.Main();
    QVERIFY(m.Tray().Shown());
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Items().size(), 1, 20000);
    QVERIFY(!m.isVisible());

    const QString item = watcher_->Items().first();
    const QDBusConnection desktop =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    auto itemCall = [&](const char* method) {
      QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                         QStringLiteral("org.kde.StatusNotifierItem"),
                                                         QString::fromLatin1(method));
      call << 0 << 0;
      return Call(desktop, call);
    };

    // The secondary request leaves the window where it is: the desktop shows the menu.
    QCOMPARE(itemCall("ContextMenu").type(), QDBusMessage::ReplyMessage);
    QTest::qWait(100);
    QVERIFY(!m.isVisible());
    // A click on the icon is its one activation: the window comes.
    QCOMPARE(itemCall("Activate").type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(m.isVisible());

    // The menu the desktop reads from the item: the pop-up menu's items in order.
    QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuPath = Call(desktop, get);
    QCOMPARE(menuPath.type(), QDBusMessage::ReplyMessage);
    const QString path =
        menuPath.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    QVERIFY(!path.isEmpty());
    QDBusMessage layoutCall = QDBusMessage::createMethodCall(item, path, QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
    layoutCall << 0 << -1 << QStringList{QStringLiteral("label"), QStringLiteral("type"), QStringLiteral("visible")};
    const QDBusMessage layout = Call(desktop, layoutCall);
    QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Labels(layout.arguments().value(1).value<QDBusArgument>()),
             QStringList({QString::fromUtf8("Configurações"), "Testar Impressora", "Ajuda", "Sobre...", "-", "_Sair"}));
  }
};

QTEST_MAIN(DBusTrayTest)
#include "dbus_tray_test.moc"
