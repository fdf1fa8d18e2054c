/*
 * Runs modal dialogs from resource templates and supplies the fonts, icons, centring and tool tips
 * around them. Run hands the object's address to Proc, which stores it in the dialog at
 * WM_INITDIALOG and from then on passes messages to Handle. Handle offers each message to the
 * derived class's OnMessage first, then applies the shared start-up, closing and colour rules,
 * asking the other virtual methods for the details. The fonts are made once and shared, so a
 * window that uses them must not delete them.
 */
#include "winui/dialog_window.h"

#include "winui/resource.h"

namespace kelunord::winui {
namespace {

// A height of 0 keeps the height of base.
HFONT MakeFont(const LOGFONTA& base, LONG height, bool bold, bool underline) {
  LOGFONTA lf = base;
  if (height) lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  return CreateFontIndirectA(&lf);
}

// The resource script gives every control in pixels, turned into dialog units
// for a dialog font of 6 x 13 pixels per 4 x 8 units. Where the font comes out
// otherwise (Wine's dialog face is wider), the controls go back to their pixels.
void PlaceControlsAtTheirPixels(HWND dialog) {
  // One 4 x 8 unit mapped to pixels gives the font's real base size. With 7 x 15 instead of 6 x
  // 13, a control found at x = 84 goes back to 84 * 6 / 7 = 72.
  RECT unit{0, 0, 4, 8};
  MapDialogRect(dialog, &unit);
  const int cx = unit.right, cy = unit.bottom;
  if ((cx == 6 && cy == 13) || cx <= 0 || cy <= 0) return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    // Two points, so both corners of the rectangle go from screen to dialog coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    char kind[16] = {};
    GetClassNameA(child, kind, sizeof kind);
    // A picture keeps its picture's size; a drop-down's window height is its
    // list's, in pixels already.
    const LONG_PTR type = GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK;
    // The class is checked as well, because the same style bits mean something else on a button or
    // an edit control.
    const bool picture = lstrcmpiA(kind, "Static") == 0 && (type == SS_BITMAP || type == SS_ICON);
    const bool dropDown = lstrcmpiA(kind, "ComboBox") == 0;
    const int width = picture ? r.right - r.left : MulDiv(r.right - r.left, 6, cx);
    const int height = picture ? r.bottom - r.top : dropDown ? 200 : MulDiv(r.bottom - r.top, 13, cy);
    SetWindowPos(child, nullptr, MulDiv(r.left, 6, cx), MulDiv(r.top, 13, cy), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

void Centre(HWND window, int width, int height) {
  if (width <= 0 || height <= 0) {  // its own size
    RECT r{};
    GetWindowRect(window, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  // The work area leaves out the taskbar and need not start at 0, hence the added left and top. In
  // a 1920 x 1040 area at 0, 0, a 465 x 310 window lands at 727, 365.
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetProgramIcon(HWND window) {
  auto icon = [](int size) {
    return reinterpret_cast<LPARAM>(LoadImageA(Instance(), MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, size, size, LR_SHARED));
  };
  SendMessageA(window, WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
  SendMessageA(window, WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
}

const Fonts& SharedFonts() {
  static const Fonts fonts = [] {
    // The dialogs' font (MS Shell Dlg 8, which the system maps to its dialog face).
    LOGFONTA base{};
    // 8 points at 96 dpi: 8 * 96 / 72 rounds to 11. The minus sign asks for character height
    // rather than cell height.
    base.lfHeight = -MulDiv(8, 96, 72);
    base.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(base.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
    // The order must follow the fields of Fonts, as the values are matched by position.
    return Fonts{MakeFont(base, 0, false, false), MakeFont(base, 0, false, true), MakeFont(base, 0, true, false),
                 MakeFont(base, 0, true, true),
                 MakeFont(base, -16, true, false), MakeFont(base, -16, true, true)};
  }();
  return fonts;
}

INT_PTR DialogWindow::Run(HWND owner) {
  return DialogBoxParamA(Instance(), MAKEINTRESOURCEA(templateId_), owner, &DialogWindow::Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages sent before WM_INITDIALOG find no stored pointer and get FALSE. hwnd_ is set before
  // Handle runs, because OnInit and the helpers it may call rely on it.
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lp);
    SetWindowLongPtrA(hwnd, DWLP_USER, lp);
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  return self ? self->Handle(msg, wp, lp) : FALSE;
}

INT_PTR DialogWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = 0;
  // Comes before the switch, so a derived class that handles WM_INITDIALOG here also skips the
  // icon, the placing of controls and OnInit.
  if (OnMessage(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_INITDIALOG:
      SetProgramIcon(hwnd_);
      // Before OnInit, so that a derived class measures or moves controls from their final places.
      PlaceControlsAtTheirPixels(hwnd_);
      OnInit();
      return TRUE;
    case WM_CLOSE:  // the title-bar button
      End(IDCANCEL);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // The derived class is asked first and can thus keep IDCANCEL from closing the dialog.
      if (OnCommand(id, HIWORD(wp))) return TRUE;
      if (id == IDCANCEL && HasCancelButton()) End(IDCANCEL);
      return TRUE;  // Esc with no cancel button does nothing
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(DialogBrush());
    case WM_CTLCOLORSTATIC:
    // For the colour messages the dialog procedure returns the brush itself. The control's own
    // brush goes first, then the dialog's, then the system's default.
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wp);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
      HBRUSH brush = ControlBrush(id);
      if (!brush) brush = DialogBrush();
      INT_PTR answer = 0;
      if (brush) {
        // Without this the text would paint its own background colour over the brush.
        SetBkMode(dc, TRANSPARENT);
        answer = reinterpret_cast<INT_PTR>(brush);
      } else {
        answer = static_cast<INT_PTR>(DefWindowProcA(hwnd_, msg, wp, lp));
      }
      COLORREF colour = 0;
      // Set last, because DefWindowProcA puts the system's text colour into the dc.
      if (TextColour(id, colour)) SetTextColor(dc, colour);
      return answer;
    }
    default:
      return FALSE;
  }
}

void DialogWindow::SetClientSize(int width, int height) {
  // The frame grows outwards from the client area, so left and top turn negative: 3 pixels on each
  // side make 0..400 into -3..403, an outer width of 406.
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
  Centre(hwnd_, r.right - r.left, r.bottom - r.top);
}

void DialogWindow::SetOuterSize(int width, int height) { Centre(hwnd_, width, height); }

void DialogWindow::SetBold(std::initializer_list<int> ids) {
  for (int id : ids) SetFont(id, SharedFonts().bold);
}

void DialogWindow::SetFont(int id, HFONT font) {
  SendMessageA(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace kelunord::winui

#include <commctrl.h>
#include <string>

#include "winui/ansi_text.h"

namespace kelunord::winui {

// The tool tip window is owned by owner and is destroyed with it, so no destructor is needed.
Hints::Hints(HWND owner)
    : owner_(owner),
      tip_(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, Instance(),
                           nullptr)) {}

void Hints::Add(HWND control, const char* utf8Text) {
  std::string text = Ansi(utf8Text);
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // uId holds a window handle here, and the tool tip subclasses that control to see the mouse
  // itself, so no message loop has to relay events.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();  // the tool tip keeps its own copy
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void Hints::AddArea(UINT id, const RECT& area, const char* utf8Text) {
  std::string text = Ansi(utf8Text);
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // Without TTF_IDISHWND, uId is a plain number that must differ for each area of the owner, and
  // rect is in the owner's client coordinates.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = owner_;
  tool.uId = id;
  tool.rect = area;
  tool.lpszText = text.data();
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetGlyph(HWND button, int iconId) {
  // A shared icon belongs to the system and must not be destroyed by the button's owner.
  HANDLE icon = LoadImageA(Instance(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16, 16, LR_SHARED);
  SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

}  // namespace kelunord::winui
