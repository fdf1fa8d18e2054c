#pragma once
// The views the main window's flow drives. A toolkit implements them; the
// flow (main_flow.h) decides what they show and when.
#include <string>

#include "operator/message_view.h"

namespace kelunord::op {

// Served: stopped here while another monitor (the service) serves the watch
// directory, so that the operator does not take it for nothing being served.
enum class RunLook { Stopped, Running, Served };

struct TrayLook {
  RunLook look = RunLook::Stopped;  // the running icon for Running, else the stopped one
  std::string tip;                  // UTF-8, at most 63 bytes
};

// The main window itself.
class MainView : public MessageView {
 public:
  // Running: the Stop button in front and "Running" shown; Stopped: the
  // Start button and "Stopped"; Served: the Start button and kServedCaption
  // (texts.h) in the state label's place.
  virtual void ShowRunLook(RunLook look) = 0;
  // Moves the (maybe never shown) window to the middle of the desktop, so
  // that boxes owned by it appear there.
  virtual void CentreWindow() = 0;
  // Start-up, and a start-up that failed.
  virtual void ShowWindow() = 0;
  // The tray's double click: shown, un-minimized, in front.
  virtual void RestoreWindow() = 0;
  // Tray only.
  virtual void HideWindow() = 0;
  // Asks the toolkit to close it; the toolkit's close request then comes back
  // to MainFlow::FormClose.
  virtual void CloseWindow() = 0;
  // The close was confirmed: leave the message loop.
  virtual void EndApplication() = 0;
  // A dialog or message box the flow opened is still open: brings the front
  // one forward (over its owner, un-minimized), its default button focused again.
  virtual void ModalToFront() = 0;
};

// The notification-area icon.
class TrayView {
 public:
  virtual ~TrayView() = default;
  // Puts the icon up; true when a notification area shows it now (false: none
  // yet; the toolkit calls MainFlow::NotificationAreaAppeared when one comes).
  virtual bool Add(const TrayLook& look) = 0;
  // New icon and tip.
  virtual void Modify(const TrayLook& look) = 0;
  virtual void Remove() = 0;
  // The pop-up menu (menus.h) at the cursor, the main window made the
  // foreground window first.
  virtual void OpenMenu() = 0;
};

// Hands a topic or an index keyword to the help system.
class HelpView {
 public:
  virtual ~HelpView() = default;
  virtual void ShowTopic(const std::string& topic) = 0;
  virtual void ShowKeyword(const std::string& keyword) = 0;
};

// Opens a web address, a "mailto:" address or a file with the desktop's
// handler for it (result not examined).
class ShellView {
 public:
  virtual ~ShellView() = default;
  virtual void Open(const std::string& target) = 0;
};

// Shows a dialog modally and returns when it is closed (the printer test, the
// about box, the shortcut list).
class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual void ShowModal() = 0;
};

// The about box's links: the captions themselves are the addresses.
std::string SiteLink(const std::string& caption);
std::string MailLink(const std::string& caption);  // "mailto:" + caption, unchanged

}  // namespace kelunord::op
