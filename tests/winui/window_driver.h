#pragma once
// Drives the windows of a running kelunord-monitor.exe from another process:
// finds them, reads their controls and sends them keys and clicks as window
// messages. Everything that may open a modal window is posted, never sent,
// so the test goes on while the window waits for the operator.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelunord::testing {

using namespace std::chrono_literals;

class WindowDriver {
 public:
  // Waits for the main window ("TFormPrincipal") to exist; false on timeout.
  bool AttachToMainWindow(std::chrono::milliseconds timeout = 30s);
  HWND Main() const { return main_; }

  // A top-level dialog or message box of the program with this title (ANSI),
  // shown on screen; null when none is there within the timeout.
  HWND WaitForDialog(const std::string& title, std::chrono::milliseconds timeout = 20s) const;
  // The titles of the program's dialogs and message boxes on screen.
  std::vector<std::string> DialogTitles() const;
  // No such window is on screen any more within the timeout.
  bool WaitDialogGone(const std::string& title, std::chrono::milliseconds timeout = 20s) const;

  // A function key pressed while the main window has the keyboard.
  void PressKey(int virtualKey) const;
  // A click on a dialog's button (or a message box's).
  static void ClickButton(HWND dialog, int id);
  // A click on a control that reports clicks to its parent (the main window's
  // pictures and labels).
  static void ClickStatic(HWND parent, int id);

  static bool ControlVisible(HWND parent, int id);
  static std::string ControlText(HWND parent, int id);
  static void SetControlText(HWND parent, int id, const std::string& text);
  static bool Checked(HWND dialog, int id);

  // The tray icon's pop-up menu, opened with the right button as the
  // notification area reports it; true once it is on screen.
  bool OpenTrayMenu() const;
  // The pop-up menu is closed.
  bool WaitTrayMenuGone(std::chrono::milliseconds timeout = 20s) const;
  // A key typed on the keyboard: the system hands it to whichever window has
  // the keyboard focus, as it does an operator's.
  static void Type(WORD virtualKey);
  // The dialog is the foreground window with the keyboard on this control.
  bool WaitKeyboardOn(HWND dialog, int id, std::chrono::milliseconds timeout = 20s) const;

  // The notification-area icon of the main window exists.
  bool TrayIconPresent() const;
  // Takes the icon down from outside, as a crashed taskbar loses it.
  void DropTrayIcon() const;
  // Tells the main window the taskbar was created anew.
  void AnnounceTaskbar() const;

 private:
  HWND main_ = nullptr;
  DWORD thread_ = 0;
};

// What Windows-1252 makes of a UTF-8 literal (the program's texts as shown).
std::string Cp1252(const char* utf8);

}  // namespace kelunord::testing
