// The main window's owner-draw painting: the backdrop composed once, and each
// child drawn over its part of it.
#include <string>
#include <utility>

#include "winui/UnitPrincipal.h"
#include "winui/ansi_text.h"
#include "winui/dialog_window.h"
#include "winui/principal_layout.h"

namespace kelunord::winui {
namespace principal {

// Width and height 0 without LR_DEFAULTSIZE keep the resource's own size, and LR_CREATEDIBSECTION
// keeps its own colours instead of converting them to the display's. The caller owns the handle
// and must delete it, as ComposeBackdrop does.
HBITMAP LoadBitmapResource(int id) {
  return static_cast<HBITMAP>(LoadImageA(Instance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The DC gets its first bitmap back, so this one is free for its owner to delete or to select
  // into another DC.
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace principal

using namespace principal;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
               kRunningGreen = RGB(0, 210, 0), kServedBlue = RGB(0, 80, 160), kBlue = RGB(0, 0, 255),
               kGrey = RGB(128, 128, 128);

}  // namespace

// The picture under the children: the banner, the panel with its background
// picture, the window's colour (clBtnHighlight) elsewhere.
void TFormPrincipal::ComposeBackdrop() {
  HDC screen = GetDC(hwnd_);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a 1 by 1 monochrome bitmap, so one made
  // compatible with it would be black and white.
  backdrop_ = CreateCompatibleBitmap(screen, kClientWidth, kClientHeight);
  HGDIOBJ old = SelectObject(dc, backdrop_);
  RECT all{0, 0, kClientWidth, kClientHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  for (auto [id, y] : {std::pair{IDB_BANNER, 0}, std::pair{IDB_BACKGROUND, kPanelTop}}) {
    HBITMAP picture = LoadBitmapResource(id);
    DrawBitmap(dc, picture, 0, y);
    DeleteObject(picture);
  }
  // GDI allows a bitmap in one DC at a time, so backdrop_ has to come out here before DrawChild
  // can select it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(hwnd_, screen);
}

void TFormPrincipal::DrawChild(const DRAWITEMSTRUCT& item) {
  const Child* c = FindChild(static_cast<int>(item.CtlID));
  if (!c) return;
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  // The backdrop first: the labels are transparent.
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, backdrop_);
  BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, source, c->x, c->y, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);

  const Fonts& fonts = SharedFonts();
  const bool lit = hovered_ == c->id;
  HFONT font = fonts.bold;
  COLORREF colour = kWhite;
  UINT align = DT_LEFT;
  switch (c->look) {
    case Look::Icon: {
      HICON icon =
          static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(c->picture), IMAGE_ICON, 32, 32, LR_SHARED));
      DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
      return;
    }
    case Look::RunButton:
      DrawBitmap(dc, c->id == IDC_ImgSTART ? startImage_ : stopImage_, 0, 0);
      return;
    case Look::Link:  // hover look: yellow, bold and underlined
      font = lit ? fonts.linkUnderline : fonts.link;
      colour = lit ? kYellow : kWhite;
      break;
    case Look::SmallLink:
      font = lit ? fonts.boldUnderline : fonts.bold;
      colour = lit ? kYellow : kWhite;
      align = DT_RIGHT;
      break;
    case Look::Stopped:
      colour = kRed;
      break;
    case Look::Running:
      colour = kRunningGreen;
      break;
    case Look::Served:
      colour = kServedBlue;
      break;
    case Look::Site:
      font = fonts.boldUnderline;
      colour = kBlue;
      align = DT_RIGHT;
      break;
    case Look::Version:
      font = fonts.normal;
      colour = kGrey;
      align = DT_RIGHT;
      break;
  }
  const std::string text = WindowText(item.hwndItem);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT box = r;
  if (c->look == Look::Served) {  // wrapped, the lines centred in the height
    RECT need = r;
    DrawTextA(dc, text.c_str(), -1, &need, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    box.top += ((r.bottom - r.top) - (need.bottom - need.top)) / 2;
    DrawTextA(dc, text.c_str(), -1, &box, align | DT_WORDBREAK | DT_NOPREFIX);
  } else {
    DrawTextA(dc, text.c_str(), -1, &box, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

}  // namespace kelunord::winui
