// The settings flow: the dialog filled from the settings record, the values
// copied back and applied on OK, nothing on Cancel, and a failure that stops
// the flow with its text and leaves the bridge stopped.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "app/program_deps.h"
#include "driver/driver_ini.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "ui/UnitConfiguracoes.h"
#include "ui/UnitPrincipal.h"
#include "ui_world.h"

using namespace kelunord;
using kelunord::testing::Strings;
using kelunord::testing::UiWorld;

namespace {

// Finds a descendant by object name and by type: findChild returns null when either differs.
// qFatal then aborts the whole test program, so callers can use the pointer without a check.
template <class T = QWidget>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

// Read fills this by position, so the field order here and the order of the braces there must
// change together. Two swapped bools would still compile.
struct Controls {
  bool inicializa, autoExecutar, gerarLog, relogio, janela;
  QString caminho, porta;
};

Controls Read(QWidget* d) {
  return {Child<QCheckBox>(d, "CBInicializa")->isChecked(), Child<QCheckBox>(d, "cbAutoExecutar")->isChecked(),
          Child<QCheckBox>(d, "cbGerarLog")->isChecked(),   Child<QRadioButton>(d, "rbRelogio")->isChecked(),
          Child<QRadioButton>(d, "rbJanela")->isChecked(),  Child<QLineEdit>(d, "EdCaminho")->text(),
          Child<QComboBox>(d, "cbPorta")->currentText()};
}

}  // namespace

class SettingsFlowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<UiWorld> w_;

  // The main window up in window mode, the bridge running or not.
  ui::TFormPrincipal& Up(bool running) {
    // The mode has to be in the stored record before Start, because the start-up loads its
    // settings from there.
    w_->stored.ExeMode = 2;
    w_->Start();
    // Starting goes through the same action as in the program, so it leaves its own driver calls
    // in the journal. Tests that compare the journal take their mark after Up for this reason.
    if (running) w_->Main().Perform(op::Action::Start);
    return w_->Main();
  }

 private slots:
  void init() { w_ = std::make_unique<UiWorld>(); }
  void cleanup() { w_.reset(); }

  void fillsFromTheRecord_data();
  void fillsFromTheRecord();
  void okCopiesSavesAndWrites_data();
  void okCopiesSavesAndWrites();
  void closingWithoutOkChangesNothing_data();
  void closingWithoutOkChangesNothing();
  void failureStopsTheFlow_data();
  void failureStopsTheFlow();
  void folderBrowser();
  void folderBrowserAtTheWatchDirectory_data();
  void folderBrowserAtTheWatchDirectory();
  void tabOrderAndButtons();
  void typedPortIsNotAListEntry();
  void realStoreAndDriverIni();
};

void SettingsFlowTest::fillsFromTheRecord_data() {
  QTest::addColumn<int>("exeMode");
  QTest::addColumn<bool>("flags");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("com");
  QTest::newRow("tray mode, all on") << 1 << true << "/srv/Loja/Caixa" << "COM3";
  QTest::newRow("window mode, all off") << 2 << false << "C:\\" << "COM1";
  // Mode 7 is neither 1 nor 2: rbRelogio must be off and rbJanela on, so that one of the two radio
  // buttons is still chosen.
  QTest::newRow("other mode shows Janela") << 7 << false << "D:\\Dados" << "porta livre";
}

void SettingsFlowTest::fillsFromTheRecord() {
  QFETCH(int, exeMode);
  QFETCH(bool, flags);
  QFETCH(QString, path);
  QFETCH(QString, com);
  ui::TFormPrincipal& m = Up(false);
  // Overwrites the live record after the start-up, while the stored one still says ExeMode 2. In
  // the first row the dialog must therefore show mode 1, which it can only get from Status().
  m.Status() = {flags, flags, flags, exeMode, path.toStdString(), com.toStdString()};
  Controls seen{};
  // The callback has to be registered before Perform, which returns only after the dialog has
  // closed. The click on BtnCancelar is what ends it.
  auto ran = w_->WhenModal([&](QWidget* d) {
    seen = Read(d);
    Child<QPushButton>(d, "BtnCancelar")->click();
  });
  m.Perform(op::Action::Settings);
  // Without this check a dialog that never opened would leave `seen` zeroed, and the rows with all
  // flags off would pass their first comparisons.
  QVERIFY(*ran);
  QCOMPARE(seen.inicializa, flags);
  QCOMPARE(seen.autoExecutar, flags);
  QCOMPARE(seen.gerarLog, flags);
  QCOMPARE(seen.relogio, exeMode == 1);
  QCOMPARE(seen.janela, exeMode != 1);
  QCOMPARE(seen.caminho, path);  // the case of the path is kept on this host
  QCOMPARE(seen.porta, com);
}

void SettingsFlowTest::okCopiesSavesAndWrites_data() {
  QTest::addColumn<bool>("wasRunning");
  QTest::addColumn<bool>("edit");
  QTest::addColumn<QString>("porta");
  QTest::addColumn<std::vector<std::string>>("expected");
  // The edited row: three boxes ticked give AutoStart=1, ArqLog=1 and Run=1, rbRelogio gives
  // ExeMode=1, and the folder answer becomes Path. The bridge was stopped, so the list ends at the
  // reload with no port opened.
  QTest::newRow("changes, stopped")
      << false << true << "COM9"
      << Strings({"Kelunord_FI_FechaPortaSerial", "SAVE COM=COM9 Path=/srv/Loja/Caixa ExeMode=1 AutoStart=1 ArqLog=1 Run=1",
                  "INI Path=/srv/Loja/Caixa", "INI Porta=COM9", "Kelunord_FI_ReloadINIFile"});
  // Nothing differs from the record, yet the save and both INI writes are still expected. The
  // bridge was running, so the port is opened again, and only after the reload.
  QTest::newRow("no changes, running, still saves everything")
      << true << false << "COM1"
      << Strings({"Kelunord_FI_FechaPortaSerial", "SAVE COM=COM1 Path=C:\\ ExeMode=2 AutoStart=0 ArqLog=0 Run=0",
                  "INI Path=C:\\", "INI Porta=COM1", "Kelunord_FI_ReloadINIFile", "Kelunord_FI_AbrePortaSerial"});
  // An empty port is neither skipped nor replaced by a default: it shows up as "COM=" in the save
  // and "Porta=" in the INI write.
  QTest::newRow("empty port is stored as it is")
      << false << false << ""
      << Strings({"Kelunord_FI_FechaPortaSerial", "SAVE COM= Path=C:\\ ExeMode=2 AutoStart=0 ArqLog=0 Run=0",
                  "INI Path=C:\\", "INI Porta=", "Kelunord_FI_ReloadINIFile"});
}

void SettingsFlowTest::okCopiesSavesAndWrites() {
  QFETCH(bool, wasRunning);
  QFETCH(bool, edit);
  QFETCH(QString, porta);
  QFETCH(std::vector<std::string>, expected);
  ui::TFormPrincipal& m = Up(wasRunning);
  // Only the rows with `edit` click the folder button, so in the others this answer stays unused
  // and Path remains C:\.
  w_->folderAnswer = QStringLiteral("/srv/Loja/Caixa");
  // Taken after Up, so the driver calls of the start-up and of the Start action stay out of the
  // comparison.
  const size_t mark = w_->journal.size();
  auto ran = w_->WhenModal([&](QWidget* d) {
    if (edit) {
      for (const char* box : {"CBInicializa", "cbAutoExecutar", "cbGerarLog"}) Child<QCheckBox>(d, box)->setChecked(true);
      Child<QRadioButton>(d, "rbRelogio")->setChecked(true);
      // EdCaminho is read-only, so the path is changed through the folder button, as a user would
      // do it.
      Child<QToolButton>(d, "SBDiretorio")->click();
    }
    Child<QComboBox>(d, "cbPorta")->setCurrentText(porta);
    Child<QPushButton>(d, "BtnOK")->click();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*ran);
  // Compares the whole sequence, so an extra call or a changed order fails as well as a lost one.
  QCOMPARE(w_->JournalFrom(mark), expected);
  QCOMPARE(m.Running(), wasRunning);
  QCOMPARE(QString::fromStdString(m.Status().COM), porta);
  QCOMPARE(m.Status().ExeMode, edit ? 1 : 2);
  QCOMPARE(m.Status().Path, std::string(edit ? "/srv/Loja/Caixa" : "C:\\"));
  QCOMPARE(m.Status().ArqLog, edit);
  QCOMPARE(m.Bridge().Flags().logEnabled, edit);
  // ExeMode acts on minimizing only: the window stays as it is now.
  QVERIFY(m.isVisible());
  QVERIFY(w_->boxes.empty());
}

void SettingsFlowTest::closingWithoutOkChangesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("wasRunning");
  // Three ways of closing times two bridge states give six rows, named like "Esc, running".
  for (const char* how : {"Cancelar", "Esc", "close button"})
    for (bool running : {false, true})
      QTest::addRow("%s, %s", how, running ? "running" : "stopped") << how << running;
}

void SettingsFlowTest::closingWithoutOkChangesNothing() {
  QFETCH(QString, how);
  QFETCH(bool, wasRunning);
  ui::TFormPrincipal& m = Up(wasRunning);
  // This must be a copy. Status() gives access to the live record, and a reference would compare
  // that record with itself below.
  const settings::TStatus before = m.Status();
  const size_t mark = w_->journal.size();
  auto ran = w_->WhenModal([&](QWidget* d) {
    // Both controls are changed before closing, so a dialog that copied its values back without OK
    // would be noticed in COM and ArqLog.
    Child<QCheckBox>(d, "cbGerarLog")->setChecked(true);
    Child<QComboBox>(d, "cbPorta")->setCurrentText("COM8");
    if (how == "Cancelar") Child<QPushButton>(d, "BtnCancelar")->click();
    else if (how == "Esc") QTest::keyClick(d, Qt::Key_Escape);
    else d->close();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*ran);
  // The port is closed when the flow begins, even with the bridge stopped. Leaving without OK adds
  // a reopening only if the bridge was running, and no save, INI write or reload in either case.
  std::vector<std::string> expected = Strings({"Kelunord_FI_FechaPortaSerial"});
  if (wasRunning) expected.push_back("Kelunord_FI_AbrePortaSerial");
  QCOMPARE(w_->JournalFrom(mark), expected);
  QCOMPARE(m.Status().COM, before.COM);
  QCOMPARE(m.Status().ArqLog, before.ArqLog);
  QCOMPARE(m.Running(), wasRunning);
}

void SettingsFlowTest::failureStopsTheFlow_data() {
  QTest::addColumn<QString>("refused");
  QTest::addColumn<QString>("message");
  QTest::addColumn<std::vector<std::string>>("written");
  // `written` lists what gets through before the refusal. The save comes first, so refusing it
  // leaves the list empty.
  QTest::newRow("settings save") << "save" << QString::fromUtf8("Registro protegido contra gravação")
                                 << Strings({});
  // The save has already gone through when Path is refused, and it is not undone. The refused
  // write itself leaves no entry.
  QTest::newRow("INI Path") << "Path" << "Acesso negado ao gravar Path"
                            << Strings({"SAVE COM=COM5 Path=C:\\ ExeMode=2 AutoStart=0 ArqLog=0 Run=0"});
  // Porta is written after Path, so here both the save and the Path entry remain.
  QTest::newRow("INI Porta") << "Porta" << "Acesso negado ao gravar Porta"
                             << Strings({"SAVE COM=COM5 Path=C:\\ ExeMode=2 AutoStart=0 ArqLog=0 Run=0",
                                         "INI Path=C:\\"});
}

void SettingsFlowTest::failureStopsTheFlow() {
  QFETCH(QString, refused);
  QFETCH(QString, message);
  QFETCH(std::vector<std::string>, written);
  ui::TFormPrincipal& m = Up(true);
  // The refusal is set only after Up, so the start-up and the Start action run with nothing
  // refused. The fakes hold pointers to these members and see the change at once.
  if (refused == "save") w_->refuseSave = true;
  else w_->refusedIni = {refused.toStdString()};
  const size_t mark = w_->journal.size();
  auto ran = w_->WhenModal([&](QWidget* d) {
    Child<QComboBox>(d, "cbPorta")->setCurrentText("COM5");
    Child<QPushButton>(d, "BtnOK")->click();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*ran);
  // Closing the port comes before each of the three failures, so it is added here and not repeated
  // in the rows.
  written.insert(written.begin(), "Kelunord_FI_FechaPortaSerial");
  QCOMPARE(w_->JournalFrom(mark), written);  // no reload, no restart
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].icon, ui::BoxIcon::Error);
  QCOMPARE(w_->boxes[0].text, message);
  // The bridge was running before, so this shows that a failed flow does not start it again.
  QVERIFY(!m.Running());
  QCOMPARE(m.Status().COM, std::string("COM5"));  // the record keeps the dialog's values
}

void SettingsFlowTest::folderBrowser() {
  ui::TFormConfiguracoes& d = w_->Forms().FormConfiguracoes();
  d.Fill(settings::TStatus{});
  auto* edit = Child<QLineEdit>(&d, "EdCaminho");
  QVERIFY(edit->isReadOnly());
  // With no folder chosen the old text must stay.
  w_->folderAnswer = std::nullopt;
  Child<QToolButton>(&d, "SBDiretorio")->click();
  QCOMPARE(edit->text(), QStringLiteral("C:\\"));
  w_->folderAnswer = QStringLiteral("/home/Caixa/Pedidos");
  Child<QToolButton>(&d, "SBDiretorio")->click();
  QCOMPARE(edit->text(), QStringLiteral("/home/Caixa/Pedidos"));
  // Two entries: the title is recorded for the click without an answer too.
  QCOMPARE(w_->folderTitles, std::vector<QString>(2, QString::fromUtf8("Selecione o Diretório")));
}

// The browser opens at the watch directory (where it lies in the prefix; the
// nearest folder that is there), and a folder chosen in a drive of the prefix
// is stored as the program writes such paths, "C:\...", as a typed one would
// be; one outside every drive stays a path of this host.
void SettingsFlowTest::folderBrowserAtTheWatchDirectory_data() {
  QTest::addColumn<QString>("path");        // the watch directory before
  QTest::addColumn<QString>("opensAt");     // <prefix>, <dir>: the test's folders
  QTest::addColumn<QString>("chosen");      // empty: cancelled
  QTest::addColumn<QString>("stored");
  QTest::newRow("in drive C") << "C:\\PDV\\CAIXA" << "<prefix>/drive_c/PDV/CAIXA" << "<prefix>/drive_c/Loja/Novo"
                              << "C:\\Loja\\Novo";
  QTest::newRow("a drive's root") << "C:\\" << "<prefix>/drive_c" << "<prefix>/drive_d/" << "D:\\";
  QTest::newRow("a folder not there") << "C:\\PDV\\NAO\\EXISTE" << "<prefix>/drive_c/PDV" << ""
                                      << "C:\\PDV\\NAO\\EXISTE";
  QTest::newRow("through a link to the prefix") << "C:\\PDV" << "<prefix>/drive_c/PDV" << "<dir>/atalho/drive_c/PDV"
                                                << "C:\\PDV";
  QTest::newRow("outside every drive") << "<dir>/fora" << "<dir>/fora" << "<dir>/fora/Caixa" << "<dir>/fora/Caixa";
}

void SettingsFlowTest::folderBrowserAtTheWatchDirectory() {
  QFETCH(QString, path);
  QFETCH(QString, opensAt);
  QFETCH(QString, chosen);
  QFETCH(QString, stored);
  const QString prefix = QString::fromStdString(platform::PrefixDir().string());
  const QString dir = QString::fromStdString(w_->dir().string());
  auto place = [&](QString p) { return p.replace("<prefix>", prefix).replace("<dir>", dir); };
  for (const char* folder : {"drive_c/PDV/CAIXA", "drive_c/Loja/Novo", "drive_d"})
    std::filesystem::create_directories(platform::PrefixDir() / folder);
  std::filesystem::create_directories(w_->dir() / "fora" / "Caixa");
  std::filesystem::create_directory_symlink(platform::PrefixDir(), w_->dir() / "atalho");
  ui::TFormPrincipal& m = Up(false);
  m.Status().Path = place(path).toStdString();
  if (!chosen.isEmpty()) w_->folderAnswer = place(chosen);
  auto ran = w_->WhenModal([&](QWidget* d) {
    Child<QToolButton>(d, "SBDiretorio")->click();
    Child<QPushButton>(d, "BtnOK")->click();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*ran);
  QCOMPARE(w_->folderStarts, std::vector<QString>{place(opensAt)});
  QCOMPARE(QString::fromStdString(m.Status().Path), place(stored));
  const std::vector<std::string> written = w_->JournalFrom(0);
  QVERIFY(std::find(written.begin(), written.end(), "INI Path=" + place(stored).toStdString()) != written.end());
}

void SettingsFlowTest::tabOrderAndButtons() {
  ui::TFormConfiguracoes& d = w_->Forms().FormConfiguracoes();
  const QStringList order = {"CBInicializa", "cbAutoExecutar", "EdCaminho", "BtnOK", "BtnCancelar",
                             "cbPorta",      "rbRelogio",      "rbJanela",  "cbGerarLog"};
  QStringList seen;
  QWidget* start = Child(&d, "CBInicializa");
  QWidget* w = start;
  do {
    // The focus chain also runs through widgets not listed here, such as the combo box's inner
    // line edit, so the walk keeps only the names in `order` that Tab can reach.
    if (order.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus)) seen << w->objectName();
    w = w->nextInFocusChain();
  } while (w != start && seen.size() < 20);
  QCOMPARE(seen, order);
  QVERIFY(Child<QPushButton>(&d, "BtnOK")->isDefault());
  QCOMPARE(d.windowTitle(), QString::fromUtf8("Kelunord MONITOR - Configurações"));
  QCOMPARE(Child<QWidget>(&d, "GbPorta")->property("title").toString(), QString::fromUtf8(" Porta de comunicação: "));
  QStringList ports;
  for (int i = 0; i < Child<QComboBox>(&d, "cbPorta")->count(); ++i) ports << Child<QComboBox>(&d, "cbPorta")->itemText(i);
  QCOMPARE(ports, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

// A port typed into the box is stored as the setting; the list keeps COM1 to COM9.
void SettingsFlowTest::typedPortIsNotAListEntry() {
  ui::TFormPrincipal& m = Up(false);
  QStringList ports;
  QString shownNextTime;
  auto typed = w_->WhenModal([&](QWidget* d) {
    auto* box = Child<QComboBox>(d, "cbPorta");
    // The box already shows a port; selecting it makes the typed keys replace the text and not add
    // to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "/dev/ttyUSB0");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Return may already have pressed the default button and closed the dialog, so OK is clicked
    // only while the dialog is still visible.
    if (d->isVisible()) Child<QPushButton>(d, "BtnOK")->click();
  });
  m.Perform(op::Action::Settings);
  // Registered only after the first Perform has returned, otherwise it could act on the first
  // dialog. An editable QComboBox by default inserts text confirmed with Return into its list,
  // which is what the count of entries here would reveal.
  auto reopened = w_->WhenModal([&](QWidget* d) {
    auto* box = Child<QComboBox>(d, "cbPorta");
    shownNextTime = box->currentText();
    for (int i = 0; i < box->count(); ++i) ports << box->itemText(i);
    Child<QPushButton>(d, "BtnCancelar")->click();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*typed && *reopened);
  QCOMPARE(m.Status().COM, std::string("/dev/ttyUSB0"));
  QCOMPARE(shownNextTime, QStringLiteral("/dev/ttyUSB0"));
  QCOMPARE(ports, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

// The program's own settings store and driver INI writer, on the test's prefix.
void SettingsFlowTest::realStoreAndDriverIni() {
  // The dependencies must be given before Start, since the windows are built once and keep what
  // they got. The driver stays the recording one, the log goes to the temporary folder, and the
  // tray is reported as present whatever the host has.
  w_->UseDeps([&] {
    ui::PrincipalDeps deps = ui::DesktopDeps(app::ProgramDeps(w_->driver.Api()));
    deps.log = bridge::ActivityLog((w_->dir() / "KelunordMonitor.log").string());
    deps.trayAvailable = [] { return true; };
    return deps;
  }());
  w_->Start();
  ui::TFormPrincipal& m = w_->Main();
  const std::string ini = driver::DriverIniPath();
  // The "?" stands in for a missing key, so its absence fails the comparison with a readable
  // value.
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "retorno").value_or("?"), std::string("1"));
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "ConfigRede").value_or("?"), std::string("2"));
  QVERIFY(!m.isVisible());  // defaults: tray only

  // The space in the folder name checks that such a path comes back unchanged from both the INI
  // file and the settings store.
  const std::string watch = (w_->dir() / "Caixa Um").string();
  w_->folderAnswer = QString::fromStdString(watch);
  auto ran = w_->WhenModal([&](QWidget* d) {
    Child<QToolButton>(d, "SBDiretorio")->click();
    Child<QComboBox>(d, "cbPorta")->setCurrentText("COM6");
    // Window mode differs from the tray-only default, so the ExeMode 2 read back later shows that
    // the choice was saved.
    Child<QRadioButton>(d, "rbJanela")->setChecked(true);
    Child<QPushButton>(d, "BtnOK")->click();
  });
  m.Perform(op::Action::Settings);
  QVERIFY(*ran);
  QVERIFY(w_->boxes.empty());
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "Path").value_or("?"), watch);
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "Porta").value_or("?"), std::string("COM6"));
  // A fresh record loaded from the store, so the values compared do not come from the window's
  // memory.
  settings::TStatus reloaded;
  bool log = true;
  settings::LoadSettings(reloaded, log);
  QCOMPARE(reloaded.COM, std::string("COM6"));
  QCOMPARE(reloaded.Path, watch);
  QCOMPARE(reloaded.ExeMode, 2);

  // A confirmed close puts both start-up keys back to "0".
  w_->answers = {ui::BoxAnswer::Yes};
  // The Yes has to be queued beforehand, because the box handler answers No when the queue is
  // empty.
  m.Perform(op::Action::Close);
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "retorno").value_or("?"), std::string("0"));
  QCOMPARE(platform::ReadProfileString(ini, "sistema", "ConfigRede").value_or("?"), std::string("0"));
}

// The class with Q_OBJECT is defined in this .cpp file, so its generated .moc has to be included
// here, after the class.
QTEST_MAIN(SettingsFlowTest)
#include "settings_flow_test.moc"
