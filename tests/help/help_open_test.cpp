// The window's help action with no maker's help file: our page about using
// the monitor goes to the desktop's browser through the shell seam, once per
// action; with no pages either, a message box says where the help was looked for.
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "temp_dir.h"
#include "ui/help_system.h"
#include "ui/shell_seam.h"

using namespace kelunord;

class HelpOpenTest : public QObject {
  Q_OBJECT

 private:
  struct Seen {
    QStringList opened;
    QList<ui::BoxRequest> boxes;
  };

  static Seen PressHelp() {
    Seen seen;
    ui::shell::ScopedHandlers handlers({[&](const ui::BoxRequest& b) {
                                          seen.boxes.push_back(b);
                                          return ui::BoxAnswer::Ok;
                                        },
                                        {},
                                        [&](const QString& target) { seen.opened.push_back(target); }});
    ui::HelpSystem& help = ui::HelpSystem::Application();
    help.SetViewer({});
    help.SetHelpFile(QStringLiteral(".\\NAO_EXISTE.chm"));
    help.ShowTopic(QStringLiteral("UTIL_DRIVER_REMOTO"));
    help.ShowKeyword(QStringLiteral("Como Utilizar o Kelunord MONITOR"));
    return seen;
  }

 private slots:
  void OpensOurPageAboutUsingTheMonitor() {
    qputenv("KELUNORD_HELP_DIR", KELUNORD_BIN_DIR "/help");
    const Seen seen = PressHelp();
    QCOMPARE(seen.boxes.size(), 0);
    QCOMPARE(seen.opened.size(), 1);
    const QUrl url(seen.opened[0]);
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), QStringLiteral(KELUNORD_BIN_DIR "/help/utilizar.html"));
    QVERIFY(QFile::exists(url.toLocalFile()));
  }

  void MissingHelpSaysWhereItLooked() {
    testing::TempDir empty;
    qputenv("KELUNORD_HELP_DIR", empty.str().c_str());
    const Seen seen = PressHelp();
    QCOMPARE(seen.opened.size(), 0);
    QCOMPARE(seen.boxes.size(), 1);
    QCOMPARE(seen.boxes[0].title, QStringLiteral("Kelunord MONITOR"));  // as the Win32 box
    const QString text = seen.boxes[0].text;
    QVERIFY2(text.startsWith(QString::fromUtf8("A ajuda não foi encontrada.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("NAO_EXISTE.chm")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(empty.str()) + "/utilizar.html"), qPrintable(text));
  }

  void cleanupTestCase() { qunsetenv("KELUNORD_HELP_DIR"); }
};

QTEST_MAIN(HelpOpenTest)
#include "help_open_test.moc"
