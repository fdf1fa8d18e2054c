#pragma once
// The frame shared by the dialogs: a modal dialog from a resource template,
// its exact pixel size, centred on the desktop, bold controls, colours, and
// the close rules (the title-bar button closes; Esc closes only a dialog that
// has a cancel button).
#include <windows.h>

#include <initializer_list>

namespace kelunord::winui {

class DialogWindow {
 public:
  explicit DialogWindow(int templateId) : templateId_(templateId) {}
  virtual ~DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Shows the dialog modally over owner; returns the id it ended with
  // (IDOK, IDCANCEL).
  INT_PTR Run(HWND owner);
  HWND Handle() const { return hwnd_; }

 protected:
  virtual void OnInit() {}
  // A command from a control; true when handled.
  virtual bool OnCommand(int id, int code) { (void)id, (void)code; return false; }
  // Text colour of a static control or check box, and whether it has one.
  virtual bool TextColour(int id, COLORREF& colour) const { (void)id, (void)colour; return false; }
  // Background of a static control or check box; null: the dialog's own.
  virtual HBRUSH ControlBrush(int id) const { (void)id; return nullptr; }
  // The dialog's background; null: the system's.
  virtual HBRUSH DialogBrush() const { return nullptr; }
  // A message the dialog handles itself; true when handled.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
    (void)msg, (void)wp, (void)lp, (void)result;
    return false;
  }
  virtual bool HasCancelButton() const { return false; }

  void End(INT_PTR result) { EndDialog(hwnd_, result); }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void SetClientSize(int width, int height);  // then centred
  void SetOuterSize(int width, int height);   // then centred
  void SetBold(std::initializer_list<int> ids);
  void SetFont(int id, HFONT font);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR Handle(UINT msg, WPARAM wp, LPARAM lp);
  int templateId_;
  HWND hwnd_ = nullptr;
};

// Fonts shared by the windows, made once: the dialog font plain, underlined
// (the about box's links) and bold, a 16-pixel bold font for the main
// window's links and its underlined form.
struct Fonts {
  HFONT normal;
  HFONT underline;
  HFONT bold;
  HFONT boldUnderline;
  HFONT link;
  HFONT linkUnderline;
};
const Fonts& SharedFonts();

// The module's instance handle (the program's resources).
HINSTANCE Instance();

// Places a window in the middle of the desktop's work area, at this outer
// size (0, 0: the size it has).
void Centre(HWND window, int width = 0, int height = 0);

// The program's icon on a window's title bar (and its task switcher entry).
void SetProgramIcon(HWND window);

}  // namespace kelunord::winui

namespace kelunord::winui {

// Hints (tool tips) of one window's controls.
class Hints {
 public:
  explicit Hints(HWND owner);
  // A hint over a control window.
  void Add(HWND control, const char* utf8Text);
  // A hint over a rectangle of the owner (a group box, which lets the mouse through).
  void AddArea(UINT id, const RECT& area, const char* utf8Text);
  HWND Handle() const { return tip_; }

 private:
  HWND owner_;
  HWND tip_;
};

// The glyph of a button: a small icon beside its text.
void SetGlyph(HWND button, int iconId);

}  // namespace kelunord::winui
