// The windows' file-system wake: a job cycle as soon as a command file
// appears, only while the bridge runs, following a changed Path.
#include <QtTest>
#include <filesystem>

#include "temp_dir.h"
#include "ui/qt_command_wake.h"

using kelunord::testing::TempDir;
using kelunord::testing::WriteFile;
using kelunord::ui::QtCommandWake;

class CommandWakeTest : public QObject {
  Q_OBJECT

 private:
  // A client's way of putting a request in place: write elsewhere, rename in.
  static void Publish(const std::filesystem::path& dir, const std::string& name) {
    WriteFile(dir / "req.tmp", "45|");
    std::filesystem::rename(dir / "req.tmp", dir / name);
  }

 private slots:
  void CommandFileRunsACycleOnlyWhileRunning() {
    TempDir dir;
    std::string path = dir.str();
    bool running = false;
    int cycles = 0;
    QtCommandWake wake([&] { return path; }, [&] { return running; }, [&] { ++cycles; });
    Publish(dir.path(), "Zarovi32.cmd");
    QTest::qWait(100);
    QCOMPARE(cycles, 0);  // stopped: left for the first tick after Start
    running = true;
    Publish(dir.path(), "RERIVU.CMD");
    QTRY_VERIFY(cycles > 0);
    const int before = cycles;
    WriteFile(dir.path() / "other.txt", "x");  // not a command file
    QTest::qWait(100);
    QCOMPARE(cycles, before);
  }

  void FollowsAChangedPath() {
    TempDir first, second;
    std::string path = first.str();
    int cycles = 0;
    QtCommandWake wake([&] { return path; }, [] { return true; }, [&] { ++cycles; });
    path = second.str();
    wake.Follow();
    Publish(second.path(), "Zarovi32.cmd");
    QTRY_VERIFY(cycles > 0);
  }
};

QTEST_GUILESS_MAIN(CommandWakeTest)
#include "command_wake_test.moc"
