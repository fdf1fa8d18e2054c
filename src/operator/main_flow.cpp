#include "operator/main_flow.h"

#include <exception>
#include <memory>
#include <utility>

#include "operator/served_elsewhere.h"
#include "operator/start_messages.h"
#include "operator/texts.h"
#include "platform/dir_lock.h"
#include "platform/paths.h"
#include "platform/files.h"

namespace kelunord::op {

MainFlow::MainFlow(OperatorDeps deps, MainView& view, TrayView& tray, bridge::PollTimer& timer)
    : deps_(std::move(deps)),
      view_(view),
      tray_(tray),
      timer_(timer),
      bridge_(*deps_.api, deps_.log),
      control_(bridge_, timer_) {}

bool MainFlow::Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    Ask(FailureMessage(e.what()));
    return false;
  }
}

MessageAnswer MainFlow::Ask(const Message& message) {
  return Modal([&] { return view_.ShowMessage(message); });
}

// ---- start-up ----

void MainFlow::FormCreate() {
  // A message shown during start-up (the port message of an auto start) is
  // placed over the window, which must already be where it will appear.
  view_.CentreWindow();
  Guarded([this] { CreateSequence(); });
  // Until the tray icon is up, the window is meant to be shown when the
  // program's loop starts; a start-up that failed before shows it.
  if (showMainForm_) view_.ShowWindow();
}

void MainFlow::CreateSequence() {
  try {
    deps_.settings.load(status_, bridge_.Flags().logEnabled);
  } catch (const settings::SettingsRefused& e) {
    // Logged whatever ArqLog holds: the flag is among what was refused.
    deps_.log.Write(e.what());
    refused_ = SettingsRefusedMessage(e);
    Ask(*refused_);
    return;
  }
  deps_.ini.writeStartupKeys(*deps_.api);
  // A refused interface is said once the window and the tray icon are up; the
  // window goes on without it.
  std::string httpFailure;
  try {
    StartHttp();
  } catch (const std::exception& e) {
    httpFailure = e.what();
  }
  AddTrayIcon();
  if (status_.AutoStart) Start();
  else ShowIdleLook();  // the service may serve the directory already
  // Without a notification area the window stays on screen in its place.
  if (status_.ExeMode != 1 || !trayShown_ || !httpFailure.empty()) view_.ShowWindow();
  if (httpFailure.empty()) return;
  // Another monitor on this directory has the port too: that is what to say.
  if (trayLook_.look != RunLook::Served) {
    bridge_.Log(httpFailure);
    Ask(HttpNotStartedMessage(httpFailure));
  } else if (!status_.AutoStart) {  // Start has said it already
    bridge_.Log(bridge::WatchDirectoryInUse(status_.Path).what());
    Ask(WatchDirectoryMessage(status_.Path));
  }
}

void MainFlow::StartHttp() {
  if (!deps_.startHttp) return;
  http_ = deps_.startHttp(bridge_, status_.Path);
  control_.SetCompanion(http_.get());
}

void MainFlow::AddTrayIcon() {
  showMainForm_ = false;
  trayLook_ = {RunLook::Stopped, kTrayTipAdded};
  trayAdded_ = true;
  trayShown_ = tray_.Add(trayLook_);
  view_.HideWindow();
}

void MainFlow::SetTrayState(RunLook look) {
  const char* tip = look == RunLook::Running  ? kTrayTipRunning
                    : look == RunLook::Served ? kTrayTipServed
                                              : kTrayTipStopped;
  trayLook_ = {look, tip};
  tray_.Modify(trayLook_);
}


// Only while this monitor holds no lock of the directory (stopped, and no
// printer test holding it): its own lock would look like another's.
void MainFlow::ShowIdleLook() {
  const RunLook look = AnotherMonitorServes(status_.Path) ? RunLook::Served : RunLook::Stopped;
  if (look == trayLook_.look) return;
  view_.ShowRunLook(look);
  SetTrayState(look);
}

// The window stayed on screen for want of a notification area; in the
// tray-only mode it goes there now. A restarted taskbar gets the icon again.
void MainFlow::NotificationAreaAppeared() {
  if (!trayAdded_) return;
  const bool wasShown = trayShown_;
  trayShown_ = tray_.Add(trayLook_) || wasShown;
  if (!wasShown && trayShown_ && status_.ExeMode == 1) view_.HideWindow();
}

void MainFlow::FormDestroy() {
  if (!trayAdded_) return;
  tray_.Remove();
  trayAdded_ = trayShown_ = false;
}

// ---- run control ----

bool MainFlow::Refused() {
  if (!refused_) return false;
  Ask(*refused_);
  return true;
}

void MainFlow::Start() {
  if (Refused()) return;
  view_.ShowRunLook(RunLook::Running);
  SetTrayState(RunLook::Running);
  Message refusal = PortMessage(status_.COM);
  std::string logged = bridge::PortMessage(status_.COM);  // the log line: the same words, on one line
  try {
    if (control_.Start(status_.Path)) {
      if (control_.MadeDirectory())
        Ask(WatchDirectoryMadeMessage(status_.Path, platform::ToHostPath(status_.Path)));
      return;
    }
  } catch (const bridge::WatchDirectoryInUse& e) {
    refusal = WatchDirectoryMessage(e.directory);  // another monitor serves the directory
    logged = e.what();
  } catch (const bridge::WatchDirectoryMissing& e) {
    refusal = WatchDirectoryMissingMessage(e);  // not there, and could not be made
    logged = e.what();
  }
  bridge_.Log(logged);
  // Stopped before the box: while it is open nothing is served, and the window
  // and the tray must not say otherwise.
  Stop();
  Ask(refusal);
}

void MainFlow::Stop() {
  view_.ShowRunLook(RunLook::Stopped);
  SetTrayState(RunLook::Stopped);
  control_.Stop();  // timer off, then the port closed and the directory let go
  ShowIdleLook();
}

void MainFlow::TimerSearchFileTimer() { control_.TimerSearchFileTimer(status_.Path); }

intptr_t MainFlow::HttpWaitHandle() { return http_ ? http_->WaitHandle() : -1; }

bool MainFlow::HttpRequestWaiting() {
  // The timer is off while a cycle runs (a dialog's own event loop may come
  // here then): the driver is never called from two places at once.
  if (!http_ || !control_.Running()) return false;
  http_->RunOne();
  return true;
}

// ---- the flows around the dialogs that need the printer ----

void MainFlow::EditSettings() {
  SettingsView* dialog = dialogs_.settings;
  if (!dialog || Refused()) return;
  const bool wasRunning = Running();
  Stop();
  dialog->Fill(ControlsFrom(status_));
  if (Modal([dialog] { return dialog->ShowModal(); })) {
    const std::string before = status_.Path;
    CopyBack(dialog->Read(), status_);
    // A failure ends the flow here: its text is shown and the bridge stays stopped.
    if (!Guarded([this] { deps_.settings.applyConfirmed(status_, bridge_.Flags().logEnabled, *deps_.api); })) return;
    // This window serves with them at once; another monitor (the service)
    // only once it starts anew.
    if (!wasRunning)
      if (auto served = ServedElsewhere({before, status_.Path})) Ask(SavedWhileServedMessage(*served));
  }
  if (wasRunning) Start();
}

void MainFlow::TestPrinter() {
  if (!dialogs_.printerTest || Refused()) return;
  const bool wasRunning = Running();
  Stop();
  // The test opens the printer's port: it runs only while the watch
  // directory is this monitor's, as serving needs it to be, so that it never
  // competes with another monitor (the service) for the printer.
  std::unique_ptr<platform::DirectoryLock> held;
  try {
    held = std::make_unique<platform::DirectoryLock>(status_.Path);
  } catch (const platform::DirectoryLocked&) {
    Ask(PrinterServedMessage(status_.Path));
    if (wasRunning) Start();
    return;
  } catch (const platform::FileOpenError&) {
    // No directory (or no lock file to be had there): nobody serves it.
  }
  Modal([this] { dialogs_.printerTest->ShowModal(); });
  held.reset();
  if (wasRunning) Start();
}

// ---- the other windows, help and links ----

// The help system may answer with a message box of its own.
void MainFlow::ShowHelp() {
  if (!dialogs_.help) return;
  Modal([this] {
    dialogs_.help->ShowTopic(kHelpTopic);
    dialogs_.help->ShowKeyword(kHelpKeyword);
  });
}

void MainFlow::ShowAbout() {
  if (dialogs_.about) Modal([this] { dialogs_.about->ShowModal(); });
}

void MainFlow::ShowShortcuts() {
  if (dialogs_.shortcuts) Modal([this] { dialogs_.shortcuts->ShowModal(); });
}

void MainFlow::Close() { view_.CloseWindow(); }

void MainFlow::OpenSite(const std::string& caption) {
  if (dialogs_.shell) dialogs_.shell->Open(SiteLink(caption));
}

void MainFlow::Perform(Action action) {
  if (action != Action::None && ModalOpen()) return view_.ModalToFront();
  switch (action) {
    case Action::ShortcutList: return ShowShortcuts();
    case Action::Start: return Start();
    case Action::Stop: return Stop();
    case Action::About: return ShowAbout();
    case Action::Settings: return EditSettings();
    case Action::PrinterTest: return TestPrinter();
    case Action::Help: return ShowHelp();
    case Action::Close: return Close();
    case Action::None: return;
  }
}

// ---- tray, close, minimize ----

void MainFlow::TrayMouse(TrayMouseEvent event) {
  // The service may have started or ended since: the menu and the window say it.
  if (event != TrayMouseEvent::Other && trayAdded_ && !Running() && !ModalOpen()) ShowIdleLook();
  switch (event) {
    case TrayMouseEvent::RightButtonDown: return tray_.OpenMenu();
    case TrayMouseEvent::LeftDoubleClick: return ModalOpen() ? view_.ModalToFront() : view_.RestoreWindow();
    case TrayMouseEvent::Other: return;
  }
}

bool MainFlow::FormClose() {
  if (closeConfirmed_) return true;
  if (Ask(CloseQuestion()) != MessageAnswer::Yes) return false;
  closeConfirmed_ = true;
  // No job cycle may run between the port's close and the end of the loop.
  timer_.SetEnabled(false);
  deps_.api->Kelunord_FI_FechaPortaSerial();
  // The operator asked to end the program: a refused INI write is shown, and
  // the program ends all the same.
  Guarded([this] { deps_.ini.writeClosingKeys(); });
  view_.EndApplication();
  return true;
}

// In the tray-only mode a minimized window goes to the tray, when there is one.
bool MainFlow::HidesOnMinimize() const { return status_.ExeMode == 1 && trayShown_; }

}  // namespace kelunord::op
