#pragma once
// The views the main window's flow drives. A toolkit implements them; the
// flow (main_flow.h) decides what they show and when.
//
//  MainView (a MessageView): the main window itself.
//    ShowRunLook(look)  Running: the Stop button in front and "Running"
//                       shown; Stopped: the Start button and "Stopped".
//    CentreWindow()     moves the (maybe never shown) window to the middle of
//                       the desktop, so boxes owned by it appear there.
//    ShowWindow()       shows it (start-up, and when the start-up failed).
//    RestoreWindow()    tray double click: shows it, un-minimized, in front.
//    HideWindow()       hides it (tray only).
//    CloseWindow()      asks the toolkit to close it; the toolkit's close
//                       request then comes back to MainFlow::FormClose.
//    EndApplication()   the close was confirmed: leave the message loop.
//    ModalToFront()     a dialog or message box the flow opened is still
//                       open: brings the front one forward (over its owner,
//                       un-minimized), its default button focused again.
//  TrayView: the notification-area icon.
//    Add(look)          puts the icon up; true when a notification area shows
//                       it now (false: none yet; the toolkit calls
//                       MainFlow::NotificationAreaAppeared when one comes).
//    Modify(look)       new icon and tip.  Remove()  takes it down.
//    OpenMenu()         the pop-up menu (menus.h) at the cursor, the main
//                       window made the foreground window first.
//  HelpView: hands a topic or an index keyword to the help system.
//  ShellView: opens a web address, a "mailto:" address or a file with the
//    desktop's handler for it (result not examined).
//  ModalDialog: shows a dialog modally and returns when it is closed (the
//    printer test, the about box, the shortcut list).
#include <string>

#include "operator/message_view.h"

namespace kelunord::op {

enum class RunLook { Stopped, Running };

struct TrayLook {
  RunLook look = RunLook::Stopped;  // selects the stopped or the running icon
  std::string tip;                  // UTF-8, at most 63 bytes
};

class MainView : public MessageView {
 public:
  virtual void ShowRunLook(RunLook look) = 0;
  virtual void CentreWindow() = 0;
  virtual void ShowWindow() = 0;
  virtual void RestoreWindow() = 0;
  virtual void HideWindow() = 0;
  virtual void CloseWindow() = 0;
  virtual void EndApplication() = 0;
  virtual void ModalToFront() = 0;
};

class TrayView {
 public:
  virtual ~TrayView() = default;
  virtual bool Add(const TrayLook& look) = 0;
  virtual void Modify(const TrayLook& look) = 0;
  virtual void Remove() = 0;
  virtual void OpenMenu() = 0;
};

class HelpView {
 public:
  virtual ~HelpView() = default;
  virtual void ShowTopic(const std::string& topic) = 0;
  virtual void ShowKeyword(const std::string& keyword) = 0;
};

class ShellView {
 public:
  virtual ~ShellView() = default;
  virtual void Open(const std::string& target) = 0;
};

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual void ShowModal() = 0;
};

// The about box's links: the captions themselves are the addresses.
std::string SiteLink(const std::string& caption);
std::string MailLink(const std::string& caption);  // "mailto:" + caption, unchanged

}  // namespace kelunord::op
