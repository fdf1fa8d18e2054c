// The Win32 main window on the dependencies a test gives it: a recording
// driver, the settings store and the driver INI file recorded, no HTTP
// interface. The start-up reaches them, the keys and the clicks reach the
// flow, and the window's timer serves a command file with the
// recording driver.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording_driver.h"
#include "recording_settings.h"
#include "temp_dir.h"
#include "winui/UnitPrincipal.h"
#include "winui/resource.h"

namespace kelunord::testing {
namespace {

using Journal = std::vector<std::string>;

class WinPrincipal : public ::testing::Test {
 protected:
  WinPrincipal() {
    stored.Path = dir.str();
    stored.ExeMode = 2;  // the window on screen
    stored.AutoStart = true;
    driver.onCall = [this](driver::DriverFnId id) {
      journal.emplace_back(driver::kDriverFunctions[static_cast<size_t>(id)].name);
    };
  }

  winui::PrincipalDeps Deps() {
    winui::PrincipalDeps deps;
    deps.api = &driver.Api();
    UseRecordedSettings(deps, {&stored, &refusedIni, &refuseSave, &journal});
    deps.log = bridge::ActivityLog((dir.path() / "KelunordMonitor.log").string());
    return deps;
  }

  // The window's messages, the shortcut keys first as the program's loop
  // does, until `done` or a timeout.
  bool PumpUntil(winui::TFormPrincipal& window, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (window.TranslateShortcut(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return done();
  }

  static bool Shown(const winui::TFormPrincipal& window, int id) {
    return IsWindowVisible(GetDlgItem(window.Handle(), id)) != FALSE;
  }

  TempDir dir;
  settings::TStatus stored;
  std::set<std::string> refusedIni;
  bool refuseSave = false;
  RecordingDriver driver;
  Journal journal;
};

TEST_F(WinPrincipal, StartsUpOnTheGivenDependencies) {
  winui::TFormPrincipal window(Deps());
  window.FormCreate();
  EXPECT_EQ(journal, (Journal{"INI retorno=1", "INI ConfigRede=2", "Kelunord_FI_ReloadINIFile",
                              "Kelunord_FI_AbrePortaSerial"}));
  EXPECT_TRUE(window.Running());
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
  EXPECT_TRUE(Shown(window, IDC_ImgSTOP));
  EXPECT_FALSE(Shown(window, IDC_ImgSTART));
  EXPECT_TRUE(Shown(window, IDC_LbRunning));
}

// A click on a child of the window, as the child reports it. Two clicks
// within the double-click time are one: each waits that long first.
void Click(HWND main, int id) {
  std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
}

// The shortcut keys (through the program's accelerator table) and the Start
// and Stop pictures reach the flow. (The tray menu's items all open a window
// of their own; the program's end-to-end tests drive those.)
TEST_F(WinPrincipal, KeysAndClicksReachTheFlow) {
  winui::TFormPrincipal window(Deps());
  window.FormCreate();
  const HWND main = window.Handle();
  struct Step {
    const char* what;
    std::function<void()> send;
    bool running;
    const char* driverCall;
  };
  const Step steps[] = {
      {"F3", [&] { PostMessageA(main, WM_KEYDOWN, VK_F3, 0); }, false, "Kelunord_FI_FechaPortaSerial"},
      {"F2", [&] { PostMessageA(main, WM_KEYDOWN, VK_F2, 0); }, true, "Kelunord_FI_AbrePortaSerial"},
      {"click on STOP", [&] { Click(main, IDC_ImgSTOP); }, false, "Kelunord_FI_FechaPortaSerial"},
      {"click on START", [&] { Click(main, IDC_ImgSTART); }, true, "Kelunord_FI_AbrePortaSerial"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    journal.clear();
    step.send();
    EXPECT_TRUE(PumpUntil(window, [&] { return window.Running() == step.running && !journal.empty(); }));
    EXPECT_EQ(journal, Journal{step.driverCall});
    EXPECT_EQ(Shown(window, IDC_ImgSTOP), step.running);
    EXPECT_EQ(Shown(window, IDC_ImgSTART), !step.running);
  }
}

TEST_F(WinPrincipal, TheTimerServesACommandFileWithTheGivenDriver) {
  winui::TFormPrincipal window(Deps());
  window.FormCreate();
  WriteFile(dir.path() / "Zarovi32.cmd", "45|");
  const auto status = dir.path() / "Status.txt";
  ASSERT_TRUE(PumpUntil(window, [&] { return std::filesystem::exists(status); }));
  EXPECT_EQ(ReadFile(status), "6,0,0\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Zarovi32.cmd"));
}

}  // namespace
}  // namespace kelunord::testing
