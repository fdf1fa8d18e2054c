/*
 * Fills and runs the about box and the shortcut list, two modal dialogs built from resource
 * templates. OnInit sets size, texts, fonts and glyphs, and OnCommand turns a click into an opened
 * link or the end of the dialog. The about box also chooses text colours, the banner brush and the
 * hand cursor by control id.
 */
#include "winui/UnitAbout.h"

#include <string>

#include "operator/menus.h"
#include "operator/texts.h"
#include "winui/ansi_text.h"
#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
TFromAbout::TFromAbout() : DialogWindow(IDD_ABOUT), bannerBrush_(CreateSolidBrush(RGB(27, 68, 120))) {}

// ControlBrush only lends the brush out, so it is kept until the dialog object itself goes.
TFromAbout::~TFromAbout() { DeleteObject(bannerBrush_); }

void TFromAbout::OnInit() {
  SetClientSize(381, 262);
  SetDlgItemTextA(Handle(), IDC_lblSite, Ansi(op::kSiteKelunord).c_str());
  SetDlgItemTextA(Handle(), IDC_lblEmail, Ansi(op::kEmailKelunord).c_str());
  const int contact[] = {IDC_Label2, IDC_Label3, IDC_AboutLabel4};
  for (size_t i = 0; i < std::size(contact); ++i) SetDlgItemTextA(Handle(), contact[i], Ansi(op::kAboutContact[i]).c_str());
  // Links as the Qt about box shows them: blue and underlined, not bold.
  SetFont(IDC_lblSite, SharedFonts().underline);
  SetFont(IDC_lblEmail, SharedFonts().underline);
  SetGlyph(Item(IDOK), IDI_GLYPH_OK);
}

bool TFromAbout::OnCommand(int id, int code) {
  if (id == IDC_lblSite && code == STN_CLICKED) lblSiteClick();
  else if (id == IDC_lblEmail && code == STN_CLICKED) lblEmailClick();
  else if (id == IDOK) End(IDOK);  // BtnOKClick
  else return false;
  return true;
}

// The links are the captions themselves: changing a caption changes the link.
void TFromAbout::lblSiteClick() { OpenWithShell(Handle(), op::SiteLink(WindowText(Item(IDC_lblSite)))); }

void TFromAbout::lblEmailClick() { OpenWithShell(Handle(), op::MailLink(WindowText(Item(IDC_lblEmail)))); }

bool TFromAbout::TextColour(int id, COLORREF& colour) const {
  if (id == IDC_lblSite || id == IDC_lblEmail) colour = RGB(0, 0, 255);
  else if (id == IDC_AboutLabel5) colour = RGB(128, 128, 128);
  else return false;
  return true;
}

HBRUSH TFromAbout::ControlBrush(int id) const { return id == IDC_Panel2 ? bannerBrush_ : nullptr; }

bool TFromAbout::OnMessage(UINT msg, WPARAM wp, LPARAM, INT_PTR& result) {
  if (msg != WM_SETCURSOR) return false;
  // For WM_SETCURSOR, wp is the window under the pointer, so its id tells the two links from the
  // other controls.
  const int id = GetDlgCtrlID(reinterpret_cast<HWND>(wp));
  if (id != IDC_lblSite && id != IDC_lblEmail) return false;
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  // A dialog procedure hands a message's result back through DWLP_MSGRESULT. TRUE ends the cursor
  // handling here; otherwise the default would put the arrow back over the hand.
  SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, TRUE);
  result = TRUE;
  return true;
}

TFormSmartHelp::TFormSmartHelp() : DialogWindow(IDD_SMARTHELP) {}

void TFormSmartHelp::OnInit() {
  SetClientSize(353, 124);
  // The lines come from the key table, so the list cannot drift from the keys.
  const auto keys = op::ShortcutKeys();
  // The eight label ids have to be consecutive, as the offset picks the key: IDC_Shortcut3 gives
  // row 2 and shows keys[2]. With fewer keys than labels the last labels keep their template text;
  // keys beyond the eighth get no line.
  for (int id = IDC_Shortcut1; id <= IDC_Shortcut8; ++id) {
    const auto row = static_cast<size_t>(id - IDC_Shortcut1);
    if (row < keys.size()) SetDlgItemTextA(Handle(), id, Ansi(op::ShortcutListLine(keys[row])).c_str());
    SetFont(id, SharedFonts().bold);
  }
  SetGlyph(Item(IDOK), IDI_GLYPH_OK);
}

bool TFormSmartHelp::OnCommand(int id, int) {
  if (id != IDOK) return false;
  End(IDOK);
  return true;
}

}  // namespace kelunord::winui
