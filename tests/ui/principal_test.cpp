// The main window: start-up, Start and Stop with their looks, the tray icon,
// the flows around the dialogs, the close confirmation, the keys F1 to F8,
// the links, the hover looks and the help.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>

#include "app/program_deps.h"
#include "platform/dir_lock.h"
#include "ui/UnitPrincipal.h"
#include "ui/click_label.h"
#include "ui/form_helpers.h"
#include "ui/qt_poll_timer.h"
#include "ui/tray_icon.h"
#include "ui_world.h"
#include "../http/http_test_client.h"

using namespace kelunord;
using kelunord::testing::Strings;
using kelunord::testing::Text;
using kelunord::testing::UiWorld;
using ui::BoxAnswer;
using ui::BoxIcon;

namespace {

// Finds a descendant at any depth by its object name and by type: a child of that name but of
// another class counts as missing. A miss ends the whole test program through qFatal instead of
// returning null, which is why the tests use the result without a check.
template <class T = QWidget>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

// The Running or Stopped look, everywhere the window shows it.
void VerifyLook(ui::TFormPrincipal& w, bool running) {
  // A QCOMPARE that fails here returns from this helper, not from the test that called it. The
  // test is marked failed but goes on with its next statement.
  QCOMPARE(w.Running(), running);
  // The two pictures share one place, so the state shows in which of them is stacked in front and
  // not in their visibility. Running means ImgSTOP in front, the next click being a Stop.
  QCOMPARE(ui::InFrontOf(Child(&w, "ImgSTOP"), Child(&w, "ImgSTART")), running);
  // isVisibleTo asks whether the label would show if the window did. isVisible would be false for
  // every label of a hidden window, and closeConfirmation calls this helper with the tray-only
  // window hidden.
  QCOMPARE(Child(&w, "LbRunning")->isVisibleTo(&w), running);
  QCOMPARE(Child(&w, "LBStopped")->isVisibleTo(&w), !running);
  QCOMPARE(w.Tray().RunningLook(), running);
  QCOMPARE(w.Tray().Tip(), QString::fromUtf8(running ? ui::kTrayTipRunning : ui::kTrayTipStopped));
}

// Stopped here, or served by another monitor (the service): the Start button,
// "Stopped" or the served text, the stopped icon and its tip.
void VerifyIdleLook(ui::TFormPrincipal& w, bool served) {
  QVERIFY(!w.Running());
  QVERIFY(ui::InFrontOf(Child(&w, "ImgSTART"), Child(&w, "ImgSTOP")));
  QVERIFY(!Child(&w, "LbRunning")->isVisibleTo(&w));
  // LBStopped and LbAtendido exclude each other: with served true the first must be hidden and the
  // second shown, with false the reverse. LbRunning is hidden in both cases.
  QCOMPARE(Child(&w, "LBStopped")->isVisibleTo(&w), !served);
  QCOMPARE(Child(&w, "LbAtendido")->isVisibleTo(&w), served);
  QVERIFY(!w.Tray().RunningLook());
  QCOMPARE(w.Tray().Tip(), QString::fromUtf8(served ? op::kTrayTipServed : ui::kTrayTipStopped));
}

// With no position given, QTest presses and releases at the centre of the widget. The events go to
// that widget itself, whatever is stacked above it.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

}  // namespace

// The tests share one pattern: fill w_->stored and the other inputs, call Start(), then act on
// Main() and compare what the world recorded in journal, boxes, opened and help. Inputs that
// start-up reads have to be set before Start(); a change afterwards goes through Status() or the
// driver's results. A slot ending in _data supplies the rows for the slot of the same name.
class PrincipalTest : public QObject {
  Q_OBJECT
  std::unique_ptr<UiWorld> w_;

 private slots:
  // Qt Test calls this before every test function and again before every data row, so no row sees
  // the journal, boxes or driver results of another.
  void init() { w_ = std::make_unique<UiWorld>(); }
  // Runs after a failed row too, so the window and its timers are gone before the next world is
  // built.
  void cleanup() { w_.reset(); }

  void startup_data();
  void startup();
  void startupIniFailureShowsTheWindow();
  void startupMessageOverACentredWindow();
  void notificationAreaAppearsLater_data();
  void notificationAreaAppearsLater();
  void startAndStopLooks();
  void doubleClickIsOneClick_data();
  void doubleClickIsOneClick();
  void startWithPortFailure();
  void refusedStartIsStoppedInItsBox_data();
  void refusedStartIsStoppedInItsBox();
  void servedByAnotherMonitor();
  void timerServesCommandFiles();
  void httpRequestWakesTheWindow();
  void flowsRestartOnlyWhenRunning_data();
  void flowsRestartOnlyWhenRunning();
  void closeConfirmation_data();
  void closeConfirmation();
  void keysF1ToF8_data();
  void keysF1ToF8();
  void labelsIconsAndTrayMenu_data();
  void labelsIconsAndTrayMenu();
  void trayMenuItems();
  void trayMouse_data();
  void trayMouse();
  void minimize_data();
  void minimize();
  void hoverLooks();
  void siteLink();
  void aboutBoxAndShortcutList();
  void openDialogComesForward();
  void help();
};

// A port result of 1 means opened; the failing row uses -5. Without auto start the tip stays at
// the "added" text, as neither Start nor Stop has run yet.
void PrincipalTest::startup_data() {
  QTest::addColumn<int>("exeMode");
  QTest::addColumn<bool>("autoStart");
  QTest::addColumn<int>("portResult");
  QTest::addColumn<bool>("tray");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("running");
  QTest::addColumn<QString>("tip");
  QTest::addColumn<int>("boxes");
  const QString added = QString::fromUtf8(ui::kTrayTipAdded);
  const QString run = QString::fromUtf8(ui::kTrayTipRunning);
  const QString stop = QString::fromUtf8(ui::kTrayTipStopped);
  QTest::newRow("tray only") << 1 << false << 1 << true << false << false << added << 0;
  QTest::newRow("window") << 2 << false << 1 << true << true << false << added << 0;
  QTest::newRow("other mode acts as window") << 7 << false << 1 << true << true << false << added << 0;
  QTest::newRow("tray only, auto start") << 1 << true << 1 << true << false << true << run << 0;
  QTest::newRow("window, auto start") << 2 << true << 1 << true << true << true << run << 0;
  QTest::newRow("other mode, auto start") << 0 << true << 1 << true << true << true << run << 0;
  // The refused start moves the tip from "added" to "stopped" and shows one box, yet the window
  // stays hidden: a port failure does not bring a tray-only window up.
  QTest::newRow("tray only, auto start, port fails") << 1 << true << -5 << true << false << false << stop << 1;
  // Same mode as the first row, but with no notification area the window has to be visible, or the
  // user would have nothing to reach the program by.
  QTest::newRow("tray only without a tray") << 1 << false << 1 << false << true << false << added << 0;
}

void PrincipalTest::startup() {
  QFETCH(int, exeMode);
  QFETCH(bool, autoStart);
  QFETCH(int, portResult);
  QFETCH(bool, tray);
  w_->stored.ExeMode = exeMode;
  w_->stored.AutoStart = autoStart;
  w_->stored.COM = "COM4";
  w_->trayAvailable = tray;
  // Set before Start() because auto start opens the port within it. In the rows without auto start
  // the value has no effect, as the port is not opened.
  w_->driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = portResult;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();

  // QTEST compares with the column of that name in the current row, so these four columns need no
  // QFETCH.
  QTEST(m.isVisible(), "visible");
  QTEST(m.Running(), "running");
  QTEST(m.Tray().Tip(), "tip");
  QTEST(static_cast<int>(w_->boxes.size()), "boxes");
  // Added and Shown are different things: the icon is added in every row, but it is shown just
  // where a notification area exists.
  QCOMPARE(m.Tray().Added(), true);
  QCOMPARE(m.Tray().Shown(), tray);
  // The stored mode is kept as it was read. A 7 behaves like 2 but still reads back as 7, so it is
  // not normalised on the way in.
  QCOMPARE(m.Status().ExeMode, exeMode);
  // The order matters: both INI keys are written before the driver reloads its INI file, and the
  // port is opened after that.
  std::vector<std::string> expected = Strings({"INI retorno=1", "INI ConfigRede=2", "Kelunord_FI_ReloadINIFile"});
  if (autoStart) expected.push_back("Kelunord_FI_AbrePortaSerial");
  if (autoStart && portResult != 1) {
    // A failed open is followed by a close of the port, so auto start with -5 gives five journal
    // entries in all: two INI writes, the reload, the open and the close.
    expected.push_back("Kelunord_FI_FechaPortaSerial");
    // Indexing is possible here because the "boxes" comparison above has already left the function
    // if the count was not the row's 1.
    QCOMPARE(w_->boxes[0].text, QString::fromUtf8("Não foi possível abrir a porta de comunicação \"COM4\""));
  }
  QCOMPARE(w_->journal, expected);
}

// The first key is written, the second is refused, and start-up stops there. AutoStart is on to
// show that the refusal also keeps the port closed.
void PrincipalTest::startupIniFailureShowsTheWindow() {
  w_->stored.ExeMode = 1;
  w_->stored.AutoStart = true;
  w_->refusedIni = {"ConfigRede"};
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QCOMPARE(w_->journal, Strings({"INI retorno=1"}));  // no reload, no port
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].icon, BoxIcon::Error);
  QCOMPARE(w_->boxes[0].text, QStringLiteral("Acesso negado ao gravar ConfigRede"));
  // Mode 1 would normally hide the window, but no tray icon was added, so the window is the one
  // thing left to show.
  QVERIFY(m.isVisible());
  QVERIFY(!m.Tray().Added());
  QVERIFY(!m.Running());
}

// A port message during start-up is placed over the window, which is already
// in the middle of the screen although it was never shown.
void PrincipalTest::startupMessageOverACentredWindow() {
  w_->stored.ExeMode = 1;
  w_->stored.AutoStart = true;
  w_->driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = -5;
  QPoint centreAtPortOpen;
  // The init-capture copies the present hook before the assignment replaces it, and the new hook
  // calls that copy first. Without it, whatever the world does on a driver call would be lost for
  // this test.
  w_->driver.onCall = [&, inner = w_->driver.onCall](driver::DriverFnId id) {
    inner(id);
    // The position is taken inside the driver call, before the failure is reported, so it is where
    // the window stands when the box is about to appear.
    if (id == driver::DriverFnId::Kelunord_FI_AbrePortaSerial) centreAtPortOpen = w_->Main().geometry().center();
  };
  w_->Start();
  QCOMPARE(w_->boxes.size(), size_t(1));
  const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The integer centres of window and screen can differ by rounding. manhattanLength adds both
  // axes, so one pixel off in x and one in y gives 2 and still passes.
  QVERIFY2((centreAtPortOpen - screen).manhattanLength() <= 2,
           qPrintable(QStringLiteral("window centre %1,%2").arg(centreAtPortOpen.x()).arg(centreAtPortOpen.y())));
}

// A notification area that comes up after the start (the login race): the
// tray-only window goes there, and minimizing hides it again from then on.
void PrincipalTest::notificationAreaAppearsLater_data() {
  QTest::addColumn<int>("exeMode");
  QTest::addColumn<bool>("hidden");
  QTest::newRow("tray only goes to the tray") << 1 << true;
  QTest::newRow("window stays") << 2 << false;
}

void PrincipalTest::notificationAreaAppearsLater() {
  QFETCH(int, exeMode);
  QFETCH(bool, hidden);
  w_->stored.ExeMode = exeMode;
  // With no area at the start, both modes begin with a visible window and an icon that is not
  // shown; the rows part when the area appears.
  w_->trayAvailable = false;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // The icon looks for a notification area at this interval. A short one lets the change below be
  // noticed well within the time QTRY_VERIFY allows.
  m.Tray().SetWatchInterval(10);
  QVERIFY(m.isVisible());
  QVERIFY(!m.Tray().Shown());
  w_->trayAvailable = true;
  // QTRY_VERIFY keeps the event loop running between its tries; the watch could not fire under a
  // plain QVERIFY.
  QTRY_VERIFY(m.Tray().Shown());
  QCOMPARE(m.isHidden(), hidden);
  // Brings the hidden window of mode 1 back so that it can be minimized. In mode 2 it is visible
  // already and stays so.
  m.Tray().HandleActivation(QSystemTrayIcon::DoubleClick);
  QVERIFY(m.isVisible());
  m.showMinimized();
  // The change of window state is followed by events, so they are let through before the window is
  // looked at. Mode 1 must then be hidden, while mode 2 is minimized, which isHidden() does not
  // count as hidden.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  QCOMPARE(m.isHidden(), hidden);
}

void PrincipalTest::startAndStopLooks() {
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QVERIFY(ui::InFrontOf(Child(&m, "ImgSTART"), Child(&m, "ImgSTOP")));
  QVERIFY(!m.Tray().RunningLook());

  // Marks the end of the start-up entries, so that JournalFrom(mark) returns just the calls caused
  // by the steps below.
  const size_t mark = w_->journal.size();
  Click(Child(&m, "ImgSTART"));
  VerifyLook(m, true);
  // The pointer is kept across Stop: the same timer object is switched off and on, not replaced.
  auto* timer = m.findChild<ui::QtPollTimer*>("TimerSearchFile");
  QVERIFY(timer && timer->Enabled());
  QCOMPARE(timer->Interval(), 50);
  Click(Child(&m, "ImgSTOP"));
  VerifyLook(m, false);
  QVERIFY(!timer->Enabled());
  m.Perform(op::Action::Stop);  // Stop while stopped closes the port again
  VerifyLook(m, false);
  m.Perform(op::Action::Start);
  m.Perform(op::Action::Start);  // Start while running opens the port again
  VerifyLook(m, true);
  // In order: the click on START opens, the click on STOP closes, the repeated Stop closes once
  // more, then two Starts open twice. Neither action is skipped because its state is already
  // reached.
  QCOMPARE(w_->JournalFrom(mark),
           Strings({"Kelunord_FI_AbrePortaSerial", "Kelunord_FI_FechaPortaSerial", "Kelunord_FI_FechaPortaSerial",
                    "Kelunord_FI_AbrePortaSerial", "Kelunord_FI_AbrePortaSerial"}));
  QVERIFY(w_->boxes.empty());
}

// A mouse event as the application delivers it, at a time of the event clock.
void SendMouse(QWidget* w, QEvent::Type type, ulong timestamp) {
  const QPointF local = QRectF(w->rect()).center();
  // On a release the set of buttons still held no longer contains the released one, hence NoButton
  // there and LeftButton for a press or double-click.
  QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  // The events are sent back to back, so the time between two clicks exists in this value alone.
  // The window has to judge a double-click by it and not by a clock of its own.
  e.setTimestamp(timestamp);
  QApplication::sendEvent(w, &e);
}

void PrincipalTest::doubleClickIsOneClick_data() {
  QTest::addColumn<QString>("first");
  QTest::addColumn<int>("gapMs");
  QTest::addColumn<QStringList>("calls");
  // Read from the platform instead of fixed, so that the "two clicks" row stays beyond the limit
  // on any desktop. With an interval of 400 ms its gap is 500 ms.
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  QTest::newRow("double-click on START") << "ImgSTART" << 50 << QStringList{"Kelunord_FI_AbrePortaSerial"};
  QTest::newRow("double-click on STOP") << "ImgSTOP" << 50 << QStringList{"Kelunord_FI_FechaPortaSerial"};
  QTest::newRow("two clicks") << "ImgSTART" << interval + 100
                              << QStringList{"Kelunord_FI_AbrePortaSerial", "Kelunord_FI_FechaPortaSerial"};
}

// The second press of a double-click lands on the picture that took the
// first one's place; Qt delivers it as a press, then the double-click.
void PrincipalTest::doubleClickIsOneClick() {
  QFETCH(QString, first);
  QFETCH(int, gapMs);
  QFETCH(QStringList, calls);
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // ImgSTOP is in front just while the bridge runs. The start comes before the mark, so its port
  // opening is not counted.
  if (first == QLatin1String("ImgSTOP")) m.Perform(op::Action::Start);
  const size_t mark = w_->journal.size();
  // Being static, the clock goes on from row to row: the first row clicks at 1010000, the second
  // at 1020000. The 10 seconds between them keep one row's last click from pairing with the next
  // row's first.
  static ulong clock = 1000000;  // apart from the other tests' clicks
  clock += 10000;
  QWidget* under = Child(&m, first.toLatin1().constData());
  SendMouse(under, QEvent::MouseButtonPress, clock);
  SendMouse(under, QEvent::MouseButtonRelease, clock + 20);
  QWidget* now = Child(&m, first == QLatin1String("ImgSTART") ? "ImgSTOP" : "ImgSTART");
  // The first click must already have swapped the pictures; otherwise the second press would not
  // test the case at all.
  QVERIFY(now->isVisible());
  SendMouse(now, QEvent::MouseButtonPress, clock + static_cast<ulong>(gapMs));
  // With a gap of 50 the second picture gets press, double-click and release, and must ignore
  // them. With the interval plus 100 it gets a press and a release, which count as a click of
  // their own.
  if (gapMs < QGuiApplication::styleHints()->mouseDoubleClickInterval())
    SendMouse(now, QEvent::MouseButtonDblClick, clock + static_cast<ulong>(gapMs));
  SendMouse(now, QEvent::MouseButtonRelease, clock + static_cast<ulong>(gapMs) + 20);
  QStringList journal;
  for (const std::string& call : w_->JournalFrom(mark)) journal << QString::fromStdString(call);
  QCOMPARE(journal, calls);
}

void PrincipalTest::startWithPortFailure() {
  w_->stored.ExeMode = 2;
  w_->stored.COM = "COM7";
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  bool runningLookWhileAsked = false;
  // Set after Start(), so it meets the Start below. Here the refusal is 0 and elsewhere -5: both
  // must be treated as failures, 1 being the success.
  w_->driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = 0;
  // Samples the tray's look from inside the port call, a moment that cannot be seen from outside
  // because Perform returns with the stopped look already restored.
  w_->driver.onCall = [&, inner = w_->driver.onCall](driver::DriverFnId id) {
    inner(id);
    if (id == driver::DriverFnId::Kelunord_FI_AbrePortaSerial) runningLookWhileAsked = m.Tray().RunningLook();
  };
  const size_t mark = w_->journal.size();
  m.Perform(op::Action::Start);
  QVERIFY(runningLookWhileAsked);  // the running look comes before the port opens
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].icon, BoxIcon::Error);
  QCOMPARE(w_->boxes[0].title, QStringLiteral("Error"));
  QCOMPARE(w_->boxes[0].text, QString::fromUtf8("Não foi possível abrir a porta de comunicação \"COM7\""));
  // The port is closed even though its opening failed, as in the auto start case.
  QCOMPARE(w_->JournalFrom(mark), Strings({"Kelunord_FI_AbrePortaSerial", "Kelunord_FI_FechaPortaSerial"}));
  VerifyLook(m, false);
}

// Whatever refuses a Start, its box is shown over the stopped look (or the
// served one, beside another monitor): nothing says Running meanwhile.
void PrincipalTest::refusedStartIsStoppedInItsBox_data() {
  QTest::addColumn<QString>("refusal");
  QTest::addColumn<bool>("runningBefore");
  QTest::newRow("port") << "port" << false;
  QTest::newRow("port, Start while running") << "port" << true;
  QTest::newRow("missing directory") << "missing directory" << false;
  QTest::newRow("another monitor") << "another monitor" << false;
}

void PrincipalTest::refusedStartIsStoppedInItsBox() {
  QFETCH(QString, refusal);
  QFETCH(bool, runningBefore);
  const std::filesystem::path watch = w_->dir() / "watch";
  std::filesystem::create_directories(watch);
  w_->stored.ExeMode = 2;
  w_->stored.Path = watch.string();
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  if (runningBefore) m.Perform(op::Action::Start);
  // Declared out here so that the lock, once taken, is held to the end of the test. It also tells
  // the checks which look to expect: served if it is set, stopped if not.
  std::unique_ptr<platform::DirectoryLock> otherMonitor;
  if (refusal == "port") w_->driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = 0;
  // Changes the live settings after start-up, so the Start below finds a path of which neither
  // "loja" nor "pdv" exists.
  if (refusal == "missing directory") m.Status().Path = (watch / "loja" / "pdv").string();
  // Taken after start-up, so the window has not noticed the other monitor yet and learns of it
  // from the refused Start.
  if (refusal == "another monitor") otherMonitor = std::make_unique<platform::DirectoryLock>(watch.string());
  bool looked = false;
  // Runs while the box is up. A failed check in here leaves the lambda alone, so looked is set
  // first: it proves that the hook ran, whatever the checks say.
  w_->whileBox = [&] {
    looked = true;
    VerifyIdleLook(m, otherMonitor != nullptr);
  };
  m.Perform(op::Action::Start);
  QVERIFY(looked);
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].icon, BoxIcon::Error);
  // The look seen behind the box must also be the final one, with nothing switching back once the
  // box is closed.
  VerifyIdleLook(m, otherMonitor != nullptr);
}

// Beside another monitor (the service) on the watch directory the window and
// the tray say it serves it, from the start-up on; a click on the tray icon
// tells again once it stopped or came back.
void PrincipalTest::servedByAnotherMonitor() {
  const std::filesystem::path watch = w_->dir() / "watch";
  std::filesystem::create_directories(watch);
  // The lock is taken before Start(), so start-up itself has to find the directory served.
  auto service = std::make_unique<platform::DirectoryLock>(watch.string());
  w_->stored.ExeMode = 2;
  w_->stored.Path = watch.string();
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  VerifyIdleLook(m, true);
  QCOMPARE(Child<QLabel>(&m, "LbAtendido")->text(), QString::fromUtf8("Atendido pelo serviço"));
  QCOMPARE(m.Tray().Tip(), QString::fromUtf8("Kelunord MONITOR - Atendido pelo serviço"));
  QVERIFY(w_->boxes.empty());

  // Destroying the lock object frees the directory. The window is not told; the activation in the
  // next step makes it look again.
  service.reset();
  m.Tray().HandleActivation(QSystemTrayIcon::Context);
  VerifyIdleLook(m, false);
  service = std::make_unique<platform::DirectoryLock>(watch.string());
  m.Tray().HandleActivation(QSystemTrayIcon::DoubleClick);
  VerifyIdleLook(m, true);
  QVERIFY(w_->boxes.empty());
  // The whole journal holds nothing but start-up: looking at who serves the directory neither
  // opens nor closes the port.
  QCOMPARE(w_->journal, Strings({"INI retorno=1", "INI ConfigRede=2", "Kelunord_FI_ReloadINIFile"}));
}

void PrincipalTest::timerServesCommandFiles() {
  const std::filesystem::path watch = w_->dir() / "watch";
  std::filesystem::create_directories(watch);
  w_->stored.ExeMode = 2;
  w_->stored.AutoStart = true;
  w_->stored.Path = watch.string();
  w_->Start();
  // A file holding command 45 with no parameters, dropped into the watched directory while the
  // bridge runs through auto start.
  testing::WriteFile(watch / "Zarovi32.cmd", "45|");
  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(watch / "Status.txt"), 10000);
  // The answer is compared to the byte, its CR LF line end included.
  QCOMPARE(testing::ReadFile(watch / "Status.txt"), std::string("6,0,0\r\n"));
  QVERIFY(w_->Main().Running());
  // The command file must be gone after it was served, or a later cycle would find it again.
  QVERIFY(!std::filesystem::exists(watch / "Zarovi32.cmd"));
}

// An HTTP request wakes the window's loop: it is answered while the next tick
// of TimerSearchFile is an hour away.
void PrincipalTest::httpRequestWakesTheWindow() {
  const int port = testing::FreeLoopbackPort();
  ui::PrincipalDeps deps = w_->Deps();
  // Replaces the world's HTTP start with one whose settings differ from the defaults in the port
  // alone. The dependencies must be handed over before Start(), which uses them.
  deps.startHttp = app::HttpStartFrom([port] {
    settings::HttpSettings http;
    http.HttpPort = static_cast<uint32_t>(port);
    return http;
  });
  w_->UseDeps(deps);
  w_->stored.ExeMode = 2;
  w_->stored.AutoStart = true;
  w_->stored.Path = w_->dir().string();
  w_->Start();
  QVERIFY(w_->Main().Running());
  auto* poll = w_->Main().findChild<ui::QtPollTimer*>(QStringLiteral("TimerSearchFile"));
  QVERIFY(poll);
  // The poll timer keeps a QTimer as its child. Setting the interval of an active QTimer restarts
  // it, so the short tick already pending is dropped too.
  poll->findChild<QTimer*>()->setInterval(3600 * 1000);
  const size_t mark = w_->journal.size();

  // Written by the client thread and read by this one, hence atomic. 0 stands for "no answer yet".
  std::atomic<int> code{0};
  // The client blocks until it is answered, and the answer comes from the loop of this thread.
  // Called from here directly, it would wait for itself.
  std::thread client([&] {
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(20, 0);
    code = testing::PostRequest(http, {{"number", 45}, {"params", nlohmann::json::array()}}).code;
  });
  QTRY_VERIFY_WITH_TIMEOUT(code != 0, 15000);
  client.join();
  QCOMPARE(code.load(), 200);
  const std::vector<std::string> calls = w_->JournalFrom(mark);
  // The request for number 45 ends in this driver call, so the 200 is not just an answer from the
  // HTTP side.
  QVERIFY(std::find(calls.begin(), calls.end(), "Kelunord_FI_LeituraX") != calls.end());
  QVERIFY(w_->Main().Running());
}

// Both flows stop the bridge around their dialog and start it again only when
// it ran before; a restart whose port fails shows the port message.
void PrincipalTest::flowsRestartOnlyWhenRunning_data() {
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<bool>("wasRunning");
  QTest::addColumn<bool>("accept");
  QTest::addColumn<bool>("restartFails");
  // Two dialogs, two states and two ways of closing give eight rows; the two restart failures
  // below make ten.
  for (const char* d : {"TFormConfiguracoes", "TFormAutoTeste"})
    for (bool running : {false, true}) {
      QTest::addRow("%s, %s, OK", d, running ? "running" : "stopped") << d << running << true << false;
      QTest::addRow("%s, %s, closed", d, running ? "running" : "stopped") << d << running << false << false;
    }
  QTest::newRow("settings, running, restart fails") << "TFormConfiguracoes" << true << true << true;
  QTest::newRow("test, running, restart fails") << "TFormAutoTeste" << true << false << true;
}

void PrincipalTest::flowsRestartOnlyWhenRunning() {
  QFETCH(QString, dialog);
  QFETCH(bool, wasRunning);
  QFETCH(bool, accept);
  QFETCH(bool, restartFails);
  w_->stored.ExeMode = 2;
  w_->stored.COM = "COM2";
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  if (wasRunning) m.Perform(op::Action::Start);
  bool stoppedDuringDialog = false;
  QString shown;
  // Armed before Perform, which does not return until the dialog is closed. The callback must
  // therefore close it on every path.
  auto ran = w_->WhenModal([&](QWidget* d) {
    shown = d->objectName();
    stoppedDuringDialog = !m.Running() && !m.Tray().RunningLook();
    // Changed while the dialog is open, so that the first Start succeeded and the restart after
    // the dialog is the one to fail.
    if (restartFails) w_->driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = -5;
    // Just the settings dialog is left by its OK button; the printer test is rejected in its OK
    // rows as well.
    if (accept && dialog == "TFormConfiguracoes") Click(Child(d, "BtnOK"));
    else static_cast<QDialog*>(d)->reject();
  });
  const size_t mark = w_->journal.size();
  if (dialog == "TFormConfiguracoes") m.Perform(op::Action::Settings);
  else m.Perform(op::Action::PrinterTest);
  QVERIFY(*ran);
  QCOMPARE(shown, dialog);
  QVERIFY(stoppedDuringDialog);
  // The first call is the close in the stopped rows too: the flow stops the bridge without asking
  // whether it runs.
  QCOMPARE(w_->JournalFrom(mark).front(), std::string("Kelunord_FI_FechaPortaSerial"));
  // Running before and a port that opens give running again. Running before with a failed restart
  // gives stopped, as does a bridge that was stopped at the beginning.
  QCOMPARE(m.Running(), wasRunning && !restartFails);
  VerifyLook(m, wasRunning && !restartFails);
  if (restartFails) {
    QCOMPARE(w_->boxes.size(), size_t(1));
    QCOMPARE(w_->boxes[0].text, QString::fromUtf8("Não foi possível abrir a porta de comunicação \"COM2\""));
  } else {
    QVERIFY(w_->boxes.empty());
  }
}

void PrincipalTest::closeConfirmation_data() {
  QTest::addColumn<int>("exeMode");
  QTest::addColumn<bool>("yes");
  QTest::newRow("Yes") << 2 << true;
  QTest::newRow("No") << 2 << false;
  QTest::newRow("Yes from the tray menu, window hidden") << 1 << true;
  QTest::newRow("No from the tray menu, window hidden") << 1 << false;
}

void PrincipalTest::closeConfirmation() {
  QFETCH(int, exeMode);
  QFETCH(bool, yes);
  w_->stored.ExeMode = exeMode;
  w_->stored.AutoStart = true;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QSignalSpy ending(&m, &ui::TFormPrincipal::ApplicationEnding);
  // The box takes its answer from this list, so it is filled before the action that asks.
  w_->answers = {yes ? BoxAnswer::Yes : BoxAnswer::No};
  const size_t mark = w_->journal.size();
  // The tray menu and the hidden main menu have an exit item each. Mode 1 tests the first, with
  // the window hidden, and mode 2 the second.
  Child<QAction>(&m, exeMode == 1 ? "Sair1" : "Sair2")->trigger();

  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].icon, BoxIcon::Information);
  QCOMPARE(w_->boxes[0].title, QStringLiteral("Information"));
  QCOMPARE(w_->boxes[0].text, QStringLiteral("Deseja fechar o programa ?"));
  QCOMPARE(w_->boxes[0].buttons, ui::BoxButtons::YesNo);
  if (yes) {
    // The port is closed first, then both INI keys that start-up had set to 1 and 2 are put back
    // to 0.
    QCOMPARE(w_->JournalFrom(mark),
             Strings({"Kelunord_FI_FechaPortaSerial", "INI retorno=0", "INI ConfigRede=0"}));
    QCOMPARE(ending.count(), 1);
    QVERIFY(!m.isVisible());
    QVERIFY(!m.Running());  // no job cycle after the port is closed
  } else {
    QVERIFY(w_->JournalFrom(mark).empty());
    QCOMPARE(ending.count(), 0);
    // After No the window is as it was: hidden in mode 1, visible in mode 2. The question itself
    // must not bring it up.
    QCOMPARE(m.isVisible(), exeMode != 1);
    VerifyLook(m, true);
  }
}

// Each key of the hidden main menu, pressed in the active main window.
void PrincipalTest::keysF1ToF8_data() {
  QTest::addColumn<int>("key");
  // An effect beginning with "T" is the object name of the dialog expected; the lower-case words
  // stand for effects without one.
  QTest::addColumn<QString>("effect");
  QTest::newRow("F1") << int(Qt::Key_F1) << "TFormSmartHelp";
  QTest::newRow("F2") << int(Qt::Key_F2) << "start";
  QTest::newRow("F3") << int(Qt::Key_F3) << "stop";
  QTest::newRow("F4") << int(Qt::Key_F4) << "TFromAbout";
  QTest::newRow("F5") << int(Qt::Key_F5) << "TFormConfiguracoes";
  QTest::newRow("F6") << int(Qt::Key_F6) << "TFormAutoTeste";
  QTest::newRow("F7") << int(Qt::Key_F7) << "help";
  QTest::newRow("F8") << int(Qt::Key_F8) << "close";
}

void PrincipalTest::keysF1ToF8() {
  QFETCH(int, key);
  QFETCH(QString, effect);
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // Shortcuts are delivered in the active window, so the key press has to wait until the window
  // system has made it active.
  QApplication::setActiveWindow(&m);
  QVERIFY(QTest::qWaitForWindowActive(&m));
  // F3 needs a running bridge to show an effect.
  if (effect == "stop") m.Perform(op::Action::Start);
  QString shown;
  bool runningInDialog = false;
  // Armed in every row. Where no dialog is expected, the flag staying false is what proves that
  // none opened.
  auto ran = w_->WhenModal([&](QWidget* d) {
    shown = d->objectName();
    runningInDialog = m.Running();
    static_cast<QDialog*>(d)->reject();
  });
  // Started beforehand so that the callback can see whether these two dialogs leave the bridge
  // alone, unlike the settings and printer test flows.
  if (effect == "TFromAbout" || effect == "TFormSmartHelp") m.Perform(op::Action::Start);
  QTest::keyClick(&m, Qt::Key(key));

  if (effect.startsWith('T')) {
    QVERIFY(*ran);
    QCOMPARE(shown, effect);
    // The about box and the shortcut list leave a running bridge running.
    if (effect == "TFromAbout" || effect == "TFormSmartHelp") QVERIFY(runningInDialog && m.Running());
  } else {
    QVERIFY(!*ran);
  }
  if (effect == "start") VerifyLook(m, true);
  if (effect == "stop") VerifyLook(m, false);
  // One help action makes two requests, a topic and a keyword, so 2 here means that it was carried
  // out once.
  QCOMPARE(w_->help.size(), size_t(effect == "help" ? 2 : 0));
  QCOMPARE(w_->boxes.size(), size_t(effect == "close" ? 1 : 0));
}

// Every other way to the same actions: the text labels, the icons beside
// them, the tray menu's items.
void PrincipalTest::labelsIconsAndTrayMenu_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("effect");
  // The first name is the control or menu item and also names the data row, the second the effect,
  // written as in keysF1ToF8_data.
  const std::pair<const char*, const char*> rows[] = {
      {"LbConfiguracoes", "TFormConfiguracoes"},    {"LBConfiguracoesBottom", "TFormConfiguracoes"},
      {"KelunordTeste1", "TFormConfiguracoes"},     {"LbTestarImpressora", "TFormAutoTeste"},
      {"LbTestarImpressoraBottom", "TFormAutoTeste"}, {"InformaesdaImpressora1", "TFormAutoTeste"},
      {"LbAjuda", "help"},                          {"LBAjudaBottom", "help"},
      {"Ajuda2", "help"},                           {"LbSobre", "TFromAbout"},
      {"Sobre1", "TFromAbout"},                     {"LbSair", "close"},
      {"LBSairBottom", "close"},                    {"Sair1", "close"},
      {"ImgSTART", "start"},
  };
  for (auto [source, effect] : rows) QTest::newRow(source) << source << effect;
}

void PrincipalTest::labelsIconsAndTrayMenu() {
  QFETCH(QString, source);
  QFETCH(QString, effect);
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QString shown;
  auto ran = w_->WhenModal([&](QWidget* d) {
    shown = d->objectName();
    d->close();
  });
  // Menu items are QActions and are triggered; a name that is no action must be a widget and gets
  // a mouse click.
  if (auto* action = m.findChild<QAction*>(source)) action->trigger();
  else Click(Child(&m, source.toLatin1().constData()));
  QCOMPARE(*ran, effect.startsWith('T'));
  if (*ran) QCOMPARE(shown, effect);
  QCOMPARE(w_->help.size(), size_t(effect == "help" ? 2 : 0));
  QCOMPARE(w_->boxes.size(), size_t(effect == "close" ? 1 : 0));
  // The bridge was stopped before, so it may run afterwards just for ImgSTART. The settings and
  // printer test flows must not start it on their way back.
  QCOMPARE(m.Running(), effect == "start");
}

void PrincipalTest::trayMenuItems() {
  w_->Start();
  QMenu* menu = w_->Main().PopupMenu();
  QStringList names, captions;
  for (QAction* a : menu->actions()) {
    names << a->objectName();
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  }
  QCOMPARE(names, QStringList({"KelunordTeste1", "InformaesdaImpressora1", "Ajuda2", "Sobre1", "N2", "Sair1"}));
  QCOMPARE(captions, QStringList({QString::fromUtf8("Configurações"), "Testar Impressora", "Ajuda", "Sobre...", "-",
                                  "&Sair"}));
  QVERIFY(!menu->actions().last()->icon().isNull());
  // A separator carries no text: a style that draws menu sections (the menu
  // of an XEmbed tray) would show its "-" beside the line.
  for (QAction* a : menu->actions())
    if (a->isSeparator()) QCOMPARE(a->text(), QString());
  // The main menu's items are all there, with their keys, and its bar is never shown.
  QStringList keys;
  // The names are listed in the order of their keys, so the result must read F1 to F8 without a
  // gap.
  for (const char* item : {"Hep1", "Start1", "Stop1", "About1", "Configuracoes1", "estar1", "Ajuda1", "Sair2"})
    keys << Child<QAction>(&w_->Main(), item)->shortcut().toString();
  QCOMPARE(keys, QStringList({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"}));
  QVERIFY(!Child(&w_->Main(), "MainMenu1")->isVisibleTo(&w_->Main()));
  // Every control, item and key the flows' tables wire is in the window.
  QStringList missing;
  // Collects the missing names instead of failing at the first, so the comparison at the end
  // reports them all. Asking for QObject finds widgets and actions alike.
  auto need = [&](const char* name) {
    if (!w_->Main().findChild<QObject*>(QString::fromLatin1(name))) missing << name;
  };
  for (const op::ControlAction& c : op::ControlActions()) need(c.name);
  for (const op::MenuItem& m : op::TrayMenuItems()) need(m.name);
  for (const op::ShortcutKey& k : op::ShortcutKeys()) need(k.name);
  for (const op::HoverTarget& h : op::HoverTargets()) {
    need(h.source);
    need(h.label);
  }
  QCOMPARE(missing, QStringList());
}

// Outside D-Bus a single click must do nothing and the double click opens the window. On D-Bus the
// plain activation has to open it. A context request opens it in neither.
void PrincipalTest::trayMouse_data() {
  QTest::addColumn<bool>("dbusTray");
  QTest::addColumn<int>("reason");
  QTest::addColumn<bool>("opens");
  QTest::newRow("XEmbed click") << false << int(QSystemTrayIcon::Trigger) << false;
  QTest::newRow("XEmbed context") << false << int(QSystemTrayIcon::Context) << false;
  QTest::newRow("XEmbed double click") << false << int(QSystemTrayIcon::DoubleClick) << true;
  QTest::newRow("D-Bus activation") << true << int(QSystemTrayIcon::Trigger) << true;
  QTest::newRow("D-Bus context") << true << int(QSystemTrayIcon::Context) << false;
}

void PrincipalTest::trayMouse() {
  QFETCH(bool, dbusTray);
  QFETCH(int, reason);
  QFETCH(bool, opens);
  // In mode 1 the window starts hidden, so its visibility afterwards is the work of the activation
  // alone.
  w_->stored.ExeMode = 1;
  w_->trayActivationOpens = dbusTray;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QVERIFY(!m.isVisible());
  m.Tray().HandleActivation(static_cast<QSystemTrayIcon::ActivationReason>(reason));
  QCOMPARE(m.isVisible(), opens);
}

void PrincipalTest::minimize_data() {
  QTest::addColumn<int>("exeMode");
  QTest::addColumn<bool>("tray");
  QTest::addColumn<bool>("hidden");
  QTest::newRow("tray only hides") << 1 << true << true;
  QTest::newRow("window minimizes") << 2 << true << false;
  QTest::newRow("other mode minimizes") << 5 << true << false;
  // Hiding is tied to an icon being there: without one, a hidden window could not be fetched back,
  // so it is minimized normally.
  QTest::newRow("tray only without a tray minimizes") << 1 << false << false;
}

void PrincipalTest::minimize() {
  QFETCH(int, exeMode);
  QFETCH(bool, tray);
  QFETCH(bool, hidden);
  w_->stored.ExeMode = exeMode;
  w_->trayAvailable = tray;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // The tray-only window starts hidden and has to be shown before it can be minimized. In the
  // other rows it is visible already.
  m.Tray().HandleActivation(QSystemTrayIcon::DoubleClick);
  m.showMinimized();
  QTest::qWait(0);
  QCoreApplication::processEvents();
  QCOMPARE(m.isHidden(), hidden);
  // The two outcomes exclude each other: a window sent to the tray must not count as minimized as
  // well.
  QCOMPARE(m.isMinimized(), !hidden);
}

void PrincipalTest::hoverLooks() {
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // Source and label to light. A label of the bottom row lights its counterpart above and not
  // itself: LBSairBottom lights LbSair.
  const std::pair<const char*, const char*> pairs[] = {
      {"LbSobre", "LbSobre"}, {"LbConfiguracoes", "LbConfiguracoes"}, {"LBConfiguracoesBottom", "LbConfiguracoes"},
      {"LbTestarImpressoraBottom", "LbTestarImpressora"}, {"LBAjudaBottom", "LbAjuda"}, {"LBSairBottom", "LbSair"},
  };
  for (auto [source, target] : pairs) {
    const QByteArray row = QByteArray(source) + " lights " + target;
    auto* s = Child<ui::TClickLabel>(&m, source);
    QWidget* t = Child(&m, target);
    QCOMPARE(ui::TextColor(t), QColor(Qt::white));
    // The signal is emitted directly, so the result does not depend on where the mouse pointer
    // happens to be.
    emit s->entered();
    QVERIFY2(ui::TextColor(t) == QColor(Qt::yellow) && t->font().underline() && t->font().bold(), row);
    emit s->left();
    // Leaving takes back the colour and the underline, but the labels are bold in both looks.
    QVERIFY2(ui::TextColor(t) == QColor(Qt::white) && !t->font().underline() && t->font().bold(), row);
  }
  // Checked after the loop, so it also shows that the font changes of the hover look left the size
  // alone.
  QCOMPARE(Child(&m, "LbConfiguracoes")->font().pixelSize(), 16);
  QCOMPARE(ui::TextColor(Child(&m, "LbRunning")), QColor(0, 210, 0));
  QCOMPARE(ui::TextColor(Child(&m, "LBStopped")), QColor(Qt::red));
}

void PrincipalTest::siteLink() {
  w_->stored.ExeMode = 2;
  w_->Start();
  auto* site = Child<QLabel>(&w_->Main(), "LbSiteKelunord");
  Click(site);
  site->setText(QStringLiteral("https://outra.example/x"));  // the caption is the link
  Click(site);
  // Both clicks are recorded in order, the first with the caption the window came with.
  QCOMPARE(w_->opened, std::vector<QString>({"https://www.kelunord.example", "https://outra.example/x"}));
}

// Both small dialogs: links opened by the desktop, Enter presses OK, Esc does nothing.
void PrincipalTest::aboutBoxAndShortcutList() {
  w_->stored.ExeMode = 2;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  QStringList texts;
  std::vector<bool> openAfterEsc, closedByEnter;
  // Esc comes first because Enter is expected to close the dialog, and a closed one could not show
  // that Esc is ignored.
  auto keys = [&](QWidget* d) {
    QTest::keyClick(d, Qt::Key_Escape);
    openAfterEsc.push_back(d->isVisible());
    QTest::keyClick(d, Qt::Key_Return);
    closedByEnter.push_back(!d->isVisible());
    // If Enter did not close the dialog, it is closed here. Perform then returns and the
    // comparison below fails, instead of the test hanging in the dialog.
    if (d->isVisible()) d->close();
  };
  auto about = w_->WhenModal([&](QWidget* d) {
    texts << d->windowTitle();
    Click(Child(d, "lblSite"));
    Click(Child(d, "lblEmail"));
    keys(d);
  });
  m.Perform(op::Action::About);
  // Armed after the about box is gone, so each callback meets its own dialog.
  auto shortcuts = w_->WhenModal([&](QWidget* d) {
    texts << d->windowTitle();
    for (int i = 1; i <= 8; ++i) texts << Child<QLabel>(d, QByteArray("Label" + QByteArray::number(i)).constData())->text();
    keys(d);
  });
  m.Perform(op::Action::ShortcutList);
  QVERIFY(*about && *shortcuts);
  QCOMPARE(openAfterEsc, std::vector<bool>({true, true}));
  QCOMPARE(closedByEnter, std::vector<bool>({true, true}));
  // Both links come from the about box; the shortcut list adds none.
  QCOMPARE(w_->opened, std::vector<QString>({"https://www.kelunord.example", "mailto:suporte@kelunord.example"}));
  QCOMPARE(texts, QStringList({"Sobre", "Kelunord MONITOR - Lista de atalhos", "F1 - Lista de atalhos", "F2 - Start",
                               "F3 - Stop", "F4 - Sobre", QString::fromUtf8("F5 - Configurações"),
                               "F6 - Testar Impressora", "F7 - Ajuda", "F8 - Sair"}));
}

// With a dialog open, the tray menu's items and a double click on the icon
// bring that dialog forward: no second modal over it, no recursive exec.
void PrincipalTest::openDialogComesForward() {
  // Qt merely warns when a dialog's exec is entered twice. This turns the warning into a failure.
  QTest::failOnWarning(QRegularExpression(QStringLiteral("Recursive call")));
  w_->stored.ExeMode = 1;
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  // Looks in the pop-up menu's own actions, so what is triggered is what a user picks in the tray.
  auto item = [&](const char* name) {
    for (QAction* a : m.PopupMenu()->actions())
      if (a->objectName() == QLatin1String(name)) return a;
    qFatal("no menu item %s", name);
  };
  QStringList cameOver;  // windows that opened over the about box
  bool aboutInFront = true;
  auto ran = w_->WhenModal([&](QWidget* about) {
    for (const char* name : {"KelunordTeste1", "InformaesdaImpressora1", "Sobre1", "Ajuda2", "Sair1"}) {
      // Whatever opens modally over the about box is noted and closed.
      QTimer::singleShot(50, about, [&, about] {
        QWidget* top = QApplication::activeModalWidget();
        if (top && top != about) {
          cameOver << top->objectName();
          top->close();
        }
      });
      item(name)->trigger();
      // Longer than the 50 ms of the shot, so each item's check has run before the next item is
      // triggered.
      QTest::qWait(100);
      // Once false, the flag stays false, so a later item that behaves cannot cover an earlier one
      // that did not.
      aboutInFront = aboutInFront && QApplication::activeModalWidget() == about && about->isVisible();
    }
    m.Tray().HandleActivation(QSystemTrayIcon::DoubleClick);
    aboutInFront = aboutInFront && !m.isVisible();  // the tray-only window stays hidden
    about->close();
  });
  // Blocks until the callback closes the about box; everything above happens inside this call.
  item("Sobre1")->trigger();
  QVERIFY(*ran);
  QCOMPARE(cameOver, QStringList());
  QVERIFY(aboutInFront);
  QVERIFY(w_->boxes.empty());  // not even the close question
}

void PrincipalTest::help() {
  w_->stored.ExeMode = 2;
  w_->Start();
  w_->Main().Perform(op::Action::Help);
  QCOMPARE(w_->help.size(), size_t(2));
  // The expected path is built from the current directory, while a bare name given to SetHelpFile
  // further down resolves beside the executable.
  const QString file = QDir::current().filePath(QStringLiteral("ZAROVI32.chm"));
  QCOMPARE(w_->help[0].kind, ui::HelpRequest::Kind::Topic);
  // A topic request is the help file's native path, then "::/", then the topic's file name.
  QCOMPARE(w_->help[0].text, QDir::toNativeSeparators(file) + "::/UTIL_DRIVER_REMOTO.htm");
  QCOMPARE(w_->help[1].kind, ui::HelpRequest::Kind::Keyword);
  QCOMPARE(w_->help[1].text, QStringLiteral("Como Utilizar o Kelunord MONITOR"));

  // Topic names already ending in .htm or .html stay as they are; a bare
  // help file name lies beside the program.
  ui::HelpSystem& h = ui::HelpSystem::Application();
  QVERIFY(h.TopicRequestText("a.htm").endsWith("::/a.htm"));
  // The ending is recognised without regard to case: "b.HTML" gets no second extension.
  QVERIFY(h.TopicRequestText("b.HTML").endsWith("::/b.HTML"));
  h.SetHelpFile("AJUDA.chm");
  QCOMPARE(h.ResolvedHelpFile(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/AJUDA.chm"));
}

// Creates the application object that widgets need before any test runs. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PrincipalTest)
#include "principal_test.moc"
