#include "winui/UnitPrincipal.h"

#include <commctrl.h>

#include <exception>

#include "driver/driver_ini.h"
#include "settings/settings_store.h"
#include "winui/ansi_text.h"
#include "winui/modal_dialog.h"
#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
namespace {

constexpr int kClientWidth = 465, kClientHeight = 310;
constexpr int kPanelTop = 79;  // PanelInicial: 465 x 174 with the background picture
const char* const kWindowClass = "TFormPrincipal";
const COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
               kRunningGreen = RGB(0, 210, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(128, 128, 128);

// How a child of the main window looks.
enum class Look { Link, SmallLink, Icon, RunButton, Stopped, Running, Site, Version };

struct Child {
  int id;
  int x, y, w, h;
  Look look;
  const char* text;  // UTF-8
  int command;       // 0: not clickable
  int hoverLabel;    // the link label a hover lights up, 0: none
  int picture;       // icon or bitmap resource
  bool visible;
  const char* hint;  // UTF-8, or null
};

// The window's children, in the places of the window's design.
constexpr Child kChildren[] = {
    {IDC_LbSobre, 412, 3, 50, 18, Look::SmallLink, "sobre", ID_ABOUT1, IDC_LbSobre, 0, true, nullptr},
    {IDC_LBConfiguracoesBottom, 40, kPanelTop + 9, 33, 33, Look::Icon, "", ID_CONFIGURACOES1, IDC_LbConfiguracoes,
     IDI_CONFIG, true, nullptr},
    {IDC_LbTestarImpressoraBottom, 40, kPanelTop + 49, 33, 33, Look::Icon, "", ID_ESTAR1, IDC_LbTestarImpressora,
     IDI_TEST, true, nullptr},
    {IDC_LBAjudaBottom, 40, kPanelTop + 89, 33, 33, Look::Icon, "", ID_AJUDA1, IDC_LbAjuda, IDI_HELP, true, nullptr},
    {IDC_LBSairBottom, 40, kPanelTop + 129, 33, 33, Look::Icon, "", ID_SAIR2, IDC_LbSair, IDI_EXIT, true, nullptr},
    {IDC_LbConfiguracoes, 84, kPanelTop + 14, 190, 22, Look::Link, "Configurações", ID_CONFIGURACOES1,
     IDC_LbConfiguracoes, 0, true, nullptr},
    {IDC_LbTestarImpressora, 84, kPanelTop + 54, 190, 22, Look::Link, "Testar Impressora", ID_ESTAR1,
     IDC_LbTestarImpressora, 0, true, nullptr},
    {IDC_LbAjuda, 84, kPanelTop + 94, 190, 22, Look::Link, "Ajuda", ID_AJUDA1, IDC_LbAjuda, 0, true, nullptr},
    {IDC_LbSair, 84, kPanelTop + 134, 190, 22, Look::Link, "Sair", ID_SAIR2, IDC_LbSair, 0, true, nullptr},
    {IDC_ImgSTART, 23, 258, 96, 44, Look::RunButton, "Start", ID_START1, 0, IDB_START, true,
     "Iniciar Execução do Driver"},
    {IDC_ImgSTOP, 23, 258, 96, 44, Look::RunButton, "Stop", ID_STOP1, 0, IDB_STOP, false, "Parar Execução do Driver"},
    {IDC_LBStopped, 132, 270, 100, 20, Look::Stopped, "Stopped", 0, 0, 0, true, nullptr},
    {IDC_LbRunning, 132, 270, 100, 20, Look::Running, "Running", 0, 0, 0, false, nullptr},
    {IDC_LbSiteKelunord, 235, 262, 220, 18, Look::Site, kSiteKelunord, ID_SITE, 0, 0, true, nullptr},
    {IDC_Label1, 235, 284, 220, 16, Look::Version, "versão 2.15", 0, 0, 0, true, nullptr},
};

const Child* FindChild(int id) {
  for (const Child& c : kChildren)
    if (c.id == id) return &c;
  return nullptr;
}

HBITMAP LoadBitmapResource(int id) {
  return static_cast<HBITMAP>(LoadImageA(Instance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// A small icon on the menu's colour, for a menu item's picture.
HBITMAP MenuImage(int iconId) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, size, size};
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  HICON icon = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, size, size, LR_SHARED));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

void WinPollTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) SetTimer(window_, kId, bridge::kPollIntervalMs, nullptr);
  else KillTimer(window_, kId);
}

TFormPrincipal::TFormPrincipal(const driver::DriverApi& api, bool /*fileWake*/)
    : api_(api), bridge_(api, bridge::ActivityLog()), control_(bridge_, timer_) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TFormPrincipal::WndProc;
  wc.hInstance = Instance();
  wc.hIcon = LoadIconA(Instance(), MAKEINTRESOURCEA(IDI_APP));
  wc.hIconSm = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 16, 16, LR_SHARED));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);

  // A single fixed border, the system menu and minimize only.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const int width = r.right - r.left, height = r.bottom - r.top;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  hwnd_ = CreateWindowExA(0, kWindowClass, "Kelunord MONITOR", style, work.left + (work.right - work.left - width) / 2,
                          work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr,
                          Instance(), this);
  timer_.Attach(hwnd_);
  shortcuts_ = LoadAcceleratorsA(Instance(), MAKEINTRESOURCEA(IDA_SHORTCUTS));
  popupMenu_ = LoadMenuA(Instance(), MAKEINTRESOURCEA(IDM_POPUP));
  menuExitImage_ = MenuImage(IDI_MENU_EXIT);
  MENUITEMINFOA exitItem{};
  exitItem.cbSize = sizeof exitItem;
  exitItem.fMask = MIIM_BITMAP;
  exitItem.hbmpItem = menuExitImage_;
  SetMenuItemInfoA(GetSubMenu(popupMenu_, 0), ID_SAIR2, FALSE, &exitItem);
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  tray_ = std::make_unique<TTrayIcon>(
      hwnd_, static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(IDI_STOPPED), IMAGE_ICON, 16, 16, LR_SHARED)),
      static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(IDI_RUNNING), IMAGE_ICON, 16, 16, LR_SHARED)));
  autoTeste_.SetTestRun([this] { RunPrinterTest(); });
}

TFormPrincipal::~TFormPrincipal() {
  if (hwnd_) DestroyWindow(hwnd_);
  DestroyMenu(popupMenu_);
  for (HBITMAP b : {menuExitImage_, backdrop_, startImage_, stopImage_})
    if (b) DeleteObject(b);
}

// ---- the window and its children ----

LRESULT CALLBACK TFormPrincipal::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TFormPrincipal*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFormPrincipal*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  return self ? self->Handle(msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
}

void TFormPrincipal::CreateChildren() {
  startImage_ = LoadBitmapResource(IDB_START);
  stopImage_ = LoadBitmapResource(IDB_STOP);
  ComposeBackdrop();
  Hints hints(hwnd_);
  for (const Child& c : kChildren) {
    const DWORD style = WS_CHILD | SS_OWNERDRAW | (c.command ? SS_NOTIFY : 0) | (c.visible ? WS_VISIBLE : 0);
    HWND child = CreateWindowExA(0, "Static", Ansi(c.text).c_str(), style, c.x, c.y, c.w, c.h, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), Instance(), nullptr);
    if (c.hoverLabel || c.look == Look::Site) SetWindowSubclass(child, &TFormPrincipal::ChildProc, 0,
                                                                reinterpret_cast<DWORD_PTR>(this));
    if (c.hint) hints.Add(child, c.hint);
  }
}

// The picture under the children: the banner, the panel with its background
// picture, the window's colour elsewhere.
void TFormPrincipal::ComposeBackdrop() {
  HDC screen = GetDC(hwnd_);
  HDC dc = CreateCompatibleDC(screen);
  backdrop_ = CreateCompatibleBitmap(screen, kClientWidth, kClientHeight);
  HGDIOBJ old = SelectObject(dc, backdrop_);
  RECT all{0, 0, kClientWidth, kClientHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  for (auto [id, y] : {std::pair{IDB_BANNER, 0}, std::pair{IDB_BACKGROUND, kPanelTop}}) {
    HBITMAP picture = LoadBitmapResource(id);
    DrawBitmap(dc, picture, 0, y);
    DeleteObject(picture);
  }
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
    case Look::Link:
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
  char text[256] = {};
  GetWindowTextA(item.hwndItem, text, sizeof text);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT box = r;
  DrawTextA(dc, text, -1, &box, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// Hover look of a link label: yellow, bold and underlined under the pointer;
// white and bold otherwise. Its icon lights it up too.
void TFormPrincipal::SetHover(int labelId) {
  if (hovered_ == labelId) return;
  const int previous = hovered_;
  hovered_ = labelId;
  for (int id : {previous, labelId})
    if (id) InvalidateRect(GetDlgItem(hwnd_, id), nullptr, FALSE);
}

LRESULT CALLBACK TFormPrincipal::ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* self = reinterpret_cast<TFormPrincipal*>(ref);
  const Child* c = FindChild(GetDlgCtrlID(hwnd));
  if (msg == WM_MOUSEMOVE && c && c->hoverLabel && self->hovered_ != c->hoverLabel) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
    self->SetHover(c->hoverLabel);
  } else if (msg == WM_MOUSELEAVE && c && self->hovered_ == c->hoverLabel) {
    self->SetHover(0);
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

bool TFormPrincipal::TranslateShortcut(MSG& msg) {
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  return TranslateAcceleratorA(hwnd_, shortcuts_, &msg) != 0;
}

LRESULT TFormPrincipal::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateChildren();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      DrawBitmap(dc, backdrop_, 0, 0);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DRAWITEM:
      DrawChild(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_SETCURSOR: {
      const Child* c = FindChild(GetDlgCtrlID(reinterpret_cast<HWND>(wp)));
      if (c && c->command) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (lp) {  // a child: a click on a picture or a label
        const Child* c = FindChild(id);
        if (c && c->command && HIWORD(wp) == STN_CLICKED) Command(c->command);
      } else {  // a shortcut key or a menu item
        Command(id);
      }
      return 0;
    }
    case WM_TIMER:
      if (wp == WinPollTimer::kId) Guarded(&TFormPrincipal::TimerSearchFileTimer);
      return 0;
    case WM_SYSCOMMAND:
      // In the tray-only mode minimizing hides the window.
      if ((wp & 0xFFF0) == SC_MINIMIZE && HidesOnMinimize()) {
        ShowWindow(hwnd_, SW_HIDE);
        return 0;
      }
      break;
    case kTrayCallback:
      TrayCallback(lp);
      return 0;
    case WM_CLOSE:
      FormClose();
      return 0;
    case WM_DESTROY:  // FormDestroy
      tray_->Remove();
      KillTimer(hwnd_, WinPollTimer::kId);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == taskbarCreated_ && taskbarCreated_) {
        tray_->Readd();
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

void TFormPrincipal::Command(int id) {
  switch (id) {
    case ID_HEP1: Guarded(&TFormPrincipal::Hep1Click); break;
    case ID_START1: Guarded(&TFormPrincipal::ImgSTARTClick); break;
    case ID_STOP1: Guarded(&TFormPrincipal::ImgSTOPClick); break;
    case ID_ABOUT1: Guarded(&TFormPrincipal::LbSobreClick); break;
    case ID_CONFIGURACOES1: Guarded(&TFormPrincipal::LbConfiguracoesClick); break;
    case ID_ESTAR1: Guarded(&TFormPrincipal::LbTestarImpressoraClick); break;
    case ID_AJUDA1:
    case ID_AJUDA2: Guarded(&TFormPrincipal::LbAjudaClick); break;  // the tray menu's "Ajuda" opens the help too
    case ID_SAIR2: Guarded(&TFormPrincipal::LbSairClick); break;
    case ID_SITE: Guarded(&TFormPrincipal::LbSiteKelunordClick); break;
    default: break;
  }
}

bool TFormPrincipal::Guarded(void (TFormPrincipal::*handler)()) {
  try {
    (this->*handler)();
    return true;
  } catch (const std::exception& e) {
    ShowFailure(hwnd_, e.what());
    return false;
  }
}

void TFormPrincipal::TrayCallback(LPARAM mouse) {
  if (mouse == WM_RBUTTONDOWN) {
    SetForegroundWindow(hwnd_);
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(GetSubMenu(popupMenu_, 0), TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
    PostMessageA(hwnd_, WM_NULL, 0, 0);  // the menu closes when the pointer leaves it
  } else if (mouse == WM_LBUTTONDBLCLK) {
    ShowFromTray();
  }
}

void TFormPrincipal::ShowFromTray() {
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
}

// ---- start-up ----

void TFormPrincipal::FormCreate() {
  try {
    CreateSequence();
  } catch (const std::exception& e) {
    ShowFailure(hwnd_, e.what());
  }
  // Until the tray icon is up the window is meant to be shown; a start-up
  // that failed before it shows the window whatever the mode.
  if (showMainForm_) ShowWindow(hwnd_, SW_SHOW);
}

void TFormPrincipal::CreateSequence() {
  settings::LoadSettings(status_, bridge_.Flags().logEnabled);
  driver::WriteStartupDriverKeys(api_);
  AddTrayIcon();
  if (status_.AutoStart) ImgSTARTClick();
  if (status_.ExeMode != 1) ShowWindow(hwnd_, SW_SHOW);
}

void TFormPrincipal::AddTrayIcon() {
  showMainForm_ = false;
  tray_->Add();
  ShowWindow(hwnd_, SW_HIDE);
}

// ---- run control ----

void TFormPrincipal::ShowRunLook(bool running) {
  ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTOP : IDC_ImgSTART), SW_SHOW);
  ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTART : IDC_ImgSTOP), SW_HIDE);
  tray_->SetTrayState(running ? 1 : 0);
  ShowWindow(GetDlgItem(hwnd_, IDC_LbRunning), running ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(hwnd_, IDC_LBStopped), running ? SW_HIDE : SW_SHOW);
}

void TFormPrincipal::ImgSTARTClick() {
  ShowRunLook(true);
  if (control_.Start()) return;
  ShowError(hwnd_, bridge::PortMessage(status_.COM));
  ImgSTOPClick();
}

void TFormPrincipal::ImgSTOPClick() {
  ShowRunLook(false);
  control_.Stop();
}

void TFormPrincipal::TimerSearchFileTimer() { control_.TimerSearchFileTimer(status_.Path); }

// ---- the flows around the dialogs that need the printer ----

void TFormPrincipal::LbConfiguracoesClick() {
  const bool wasRunning = control_.Running();
  ImgSTOPClick();
  configuracoes_.Fill({status_.RunAtStartup, status_.AutoStart, status_.ArqLog, status_.Path, status_.COM,
                       status_.ExeMode == 1});
  if (configuracoes_.Run(hwnd_) == IDOK) {
    const SettingsControls& v = configuracoes_.Values();
    status_.RunAtStartup = v.inicializa;
    status_.AutoStart = v.autoExecutar;
    status_.ArqLog = v.gerarLog;
    status_.Path = v.caminho;
    status_.COM = v.porta;
    status_.ExeMode = v.relogio ? 1 : 2;
    // A failure ends the flow here: its text is shown and the bridge stays stopped.
    settings::ApplyConfirmedSettings(status_, bridge_.Flags().logEnabled, api_);
  }
  if (wasRunning) ImgSTARTClick();
}

void TFormPrincipal::LbTestarImpressoraClick() {
  const bool wasRunning = control_.Running();
  ImgSTOPClick();
  autoTeste_.Run(hwnd_);
  if (wasRunning) ImgSTARTClick();
}

void TFormPrincipal::RunPrinterTest() {
  // The test run comes with the operator flows.
  autoTeste_.BringToFront(TFormAutoTeste::Panel::Erro);
}

// ---- the other windows, help and links ----

void TFormPrincipal::LbAjudaClick() {
  // HTML Help's viewer takes the topic request on its command line.
  const std::string request = std::string(kHelpFile) + "::/" + kHelpTopic + ".htm";
  if (GetFileAttributesA(kHelpFile) == INVALID_FILE_ATTRIBUTES) {
    ShowFailure(hwnd_, std::string("Arquivo de ajuda não encontrado: ") + kHelpFile);
    return;
  }
  ShellExecuteA(hwnd_, "open", "hh.exe", request.c_str(), nullptr, SW_SHOW);
}

void TFormPrincipal::LbSobreClick() { about_.Run(hwnd_); }

void TFormPrincipal::Hep1Click() { smartHelp_.Run(hwnd_); }

void TFormPrincipal::LbSairClick() { SendMessageA(hwnd_, WM_CLOSE, 0, 0); }

void TFormPrincipal::LbSiteKelunordClick() {
  char caption[256] = {};
  GetWindowTextA(GetDlgItem(hwnd_, IDC_LbSiteKelunord), caption, sizeof caption);
  OpenWithShell(hwnd_, caption);
}

// ---- close ----

void TFormPrincipal::FormClose() {
  if (!AskYesNo(hwnd_, "Deseja fechar o programa ?")) return;
  // No job cycle may run between the port's close and the end of the loop.
  timer_.SetEnabled(false);
  api_.Kelunord_FI_FechaPortaSerial();
  // The operator asked to end the program: a refused INI write is shown, and
  // the program ends all the same.
  try {
    driver::WriteClosingDriverKeys();
  } catch (const std::exception& e) {
    ShowFailure(hwnd_, e.what());
  }
  DestroyWindow(hwnd_);
}

}  // namespace kelunord::winui
