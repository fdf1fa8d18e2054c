#pragma once
// MainFlow: what the main window decides, with no toolkit. It owns the
// settings record, the bridge and its run control, and drives the views of
// main_view.h, settings_view.h and printer_test.h.
//
// The toolkit creates its views, the flow with them and the polling timer,
// attaches the dialogs, then calls FormCreate once. It routes the window's
// events here: the controls, menu items and keys of menus.h to Perform, the
// web-address label to OpenSite, the timer's tick to TimerSearchFileTimer, a close request to FormClose (close
// only when it returns true), a minimize to HidesOnMinimize (true: hide
// instead), the tray icon's mouse to TrayMouse, a notification area that
// appears (or a restarted taskbar) to NotificationAreaAppeared.
//
// A dialog or message box the flow opens runs the toolkit's loop until it is
// closed, and the tray menu and the keys still arrive meanwhile: then every
// action, and a double click on the tray icon, only bring that window
// forward (MainView::ModalToFront), so that no second one opens over it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "operator/http_host.h"
#include "operator/main_view.h"
#include "operator/menus.h"
#include "operator/operator_deps.h"
#include "operator/settings_view.h"
#include "settings/TStatus.h"

namespace kelunord::op {

enum class TrayMouseEvent { RightButtonDown, LeftDoubleClick, Other };

struct Dialogs {
  SettingsView* settings = nullptr;
  ModalDialog* printerTest = nullptr;
  ModalDialog* about = nullptr;
  ModalDialog* shortcuts = nullptr;
  HelpView* help = nullptr;
  ShellView* shell = nullptr;
};

class MainFlow {
 public:
  MainFlow(OperatorDeps deps, MainView& view, TrayView& tray, bridge::PollTimer& timer);

  // The other windows, created after the main one.
  void Attach(const Dialogs& dialogs) { dialogs_ = dialogs; }

  // Start-up: centre the window; load the settings; the driver INI keys and
  // reload; the tray icon up and the window hidden; Start when AutoStart;
  // show the window unless ExeMode is 1 (with a notification area). A failure
  // skips the remaining steps, is shown, and the window is then shown
  // whatever the ExeMode. Settings refused by the load (settings_check.h)
  // are said in the activity log, whatever ArqLog, and in an error box; the
  // window then serves nothing for the rest of the run.
  void FormCreate();

  // What a control, a tray menu item or a key asks for (menus.h). While a
  // dialog or message box of the flow's is open, only brings it forward.
  void Perform(Action action);
  // The web-address label: its caption is the address.
  void OpenSite(const std::string& caption);
  void TimerSearchFileTimer();
  // The HTTP queue's handle (ready while a request waits), for a host that
  // wakes on it between ticks; -1 without an HTTP interface.
  intptr_t HttpWaitHandle();
  // The handle turned ready: runs one waiting request (the handle stays ready
  // while more wait, so ticks interleave). False when this is not the moment
  // (stopped, or inside a job cycle, which serves the queue at its end): the
  // host stops listening until the next cycle.
  bool HttpRequestWaiting();

  // Asks for confirmation; on Yes does the close duties (job cycles off, port
  // closed, driver INI keys "0"), ends the application and returns true. A
  // close already confirmed goes ahead at once.
  bool FormClose();
  bool HidesOnMinimize() const;
  void TrayMouse(TrayMouseEvent event);
  void NotificationAreaAppeared();

  // Removes the tray icon (the window's destruction).
  void FormDestroy();

  settings::TStatus& Status() { return status_; }
  const settings::TStatus& Status() const { return status_; }
  bridge::CommandBridge& Bridge() { return bridge_; }
  bool Running() const { return control_.Running(); }
  bool TrayShown() const { return trayShown_; }
  // A dialog or message box the flow opened is open.
  bool ModalOpen() const { return modalDepth_ > 0; }

 private:
  // The actions.
  void Start();
  void Stop();
  void EditSettings();
  void TestPrinter();
  void ShowHelp();
  void ShowAbout();
  void ShowShortcuts();
  void Close();

  void CreateSequence();
  // The settings were refused at start-up: says so again, true. Nothing that
  // needs them (Start, the settings dialog, the printer test) then runs.
  bool Refused();
  // The HTTP interface when HttpPort is set, as the run control's companion.
  void StartHttp();
  void AddTrayIcon();
  void SetTrayState(RunLook look);
  // Stopped, or Served while another monitor (the service) holds the watch
  // directory: shown when that is not what the window shows already.
  void ShowIdleLook();
  // Runs `step`; a failure is shown in the default error box. False when it failed.
  bool Guarded(const std::function<void()>& step);
  // Runs a modal window of the flow's: `show` returns when it is closed.
  template <class Show>
  auto Modal(Show&& show) {
    struct Depth {
      int& d;
      explicit Depth(int& depth) : d(++depth) {}
      ~Depth() { --d; }
    } depth(modalDepth_);
    return show();
  }
  MessageAnswer Ask(const Message& message);

  OperatorDeps deps_;
  MainView& view_;
  TrayView& tray_;
  bridge::PollTimer& timer_;
  settings::TStatus status_;
  bridge::CommandBridge bridge_;
  bridge::RunControl control_;
  std::unique_ptr<HttpHost> http_;
  Dialogs dialogs_;
  TrayLook trayLook_;
  bool trayAdded_ = false;
  bool trayShown_ = false;
  bool showMainForm_ = true;
  bool closeConfirmed_ = false;
  std::optional<Message> refused_;
  int modalDepth_ = 0;
};

}  // namespace kelunord::op
