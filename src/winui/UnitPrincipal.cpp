#include "winui/UnitPrincipal.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/program_deps.h"
#include "operator/menus.h"
#include "operator/texts.h"
#include "winui/ansi_text.h"
#include "winui/dialog_window.h"
#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
namespace {

// A handle of the HandleWaker turned ready; wParam: its slot.
constexpr UINT kWake = WM_APP + 2;
constexpr size_t kFileSlot = 0, kHttpSlot = 1;

constexpr int kClientWidth = 465, kClientHeight = 310;
constexpr int kPanelTop = 79;  // PanelInicial: 465 x 174 with the background picture
const char* const kWindowClass = "TFormPrincipal";
const COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
               kRunningGreen = RGB(0, 210, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(128, 128, 128);

// How a child of the main window looks.
enum class Look { Link, SmallLink, Icon, RunButton, Stopped, Running, Site, Version };

struct Child {
  int id;
  const char* name;  // the control's name in the flow's tables
  int x, y, w, h;
  Look look;
  const char* text;  // UTF-8
  int picture;       // icon or bitmap resource
  bool visible;
  const char* hint;  // UTF-8, or null
};

// The window's children, in the places of the window's design. What a click
// does and which label a hover lights up come from the flow's tables, by name.
constexpr Child kChildren[] = {
    {IDC_LbSobre, "LbSobre", 412, 3, 50, 18, Look::SmallLink, "sobre", 0, true, nullptr},
    {IDC_LBConfiguracoesBottom, "LBConfiguracoesBottom", 40, kPanelTop + 9, 33, 33, Look::Icon, "", IDI_CONFIG, true,
     nullptr},
    {IDC_LbTestarImpressoraBottom, "LbTestarImpressoraBottom", 40, kPanelTop + 49, 33, 33, Look::Icon, "", IDI_TEST,
     true, nullptr},
    {IDC_LBAjudaBottom, "LBAjudaBottom", 40, kPanelTop + 89, 33, 33, Look::Icon, "", IDI_HELP, true, nullptr},
    {IDC_LBSairBottom, "LBSairBottom", 40, kPanelTop + 129, 33, 33, Look::Icon, "", IDI_EXIT, true, nullptr},
    {IDC_LbConfiguracoes, "LbConfiguracoes", 84, kPanelTop + 14, 190, 22, Look::Link, "Configurações", 0, true,
     nullptr},
    {IDC_LbTestarImpressora, "LbTestarImpressora", 84, kPanelTop + 54, 190, 22, Look::Link, "Testar Impressora", 0,
     true, nullptr},
    {IDC_LbAjuda, "LbAjuda", 84, kPanelTop + 94, 190, 22, Look::Link, "Ajuda", 0, true, nullptr},
    {IDC_LbSair, "LbSair", 84, kPanelTop + 134, 190, 22, Look::Link, "Sair", 0, true, nullptr},
    {IDC_ImgSTART, "ImgSTART", 23, 258, 96, 44, Look::RunButton, "Start", IDB_START, true,
     "Iniciar Execução do Driver"},
    {IDC_ImgSTOP, "ImgSTOP", 23, 258, 96, 44, Look::RunButton, "Stop", IDB_STOP, false, "Parar Execução do Driver"},
    {IDC_LBStopped, "LBStopped", 132, 270, 100, 20, Look::Stopped, "Stopped", 0, true, nullptr},
    {IDC_LbRunning, "LbRunning", 132, 270, 100, 20, Look::Running, "Running", 0, false, nullptr},
    {IDC_LbSiteKelunord, "LbSiteKelunord", 235, 262, 220, 18, Look::Site, op::kSiteKelunord, 0, true, nullptr},
    {IDC_Label1, "Label1", 235, 284, 220, 16, Look::Version, "versão 2.15", 0, true, nullptr},
};

// Commands of the tray menu's items and of the shortcut keys: a base plus the
// row of the flow's table.
constexpr int kMenuCommandBase = ID_TRAY_MENU_BASE;
constexpr int kKeyCommandBase = ID_SHORTCUT_BASE;

bool SameName(const char* a, const char* b) { return std::string_view(a) == b; }

op::Action ClickAction(const char* name) {
  for (const op::ControlAction& c : op::ControlActions())
    if (SameName(c.name, name)) return c.action;
  return op::Action::None;
}

const Child* FindChild(int id) {
  for (const Child& c : kChildren)
    if (c.id == id) return &c;
  return nullptr;
}

// The text label a hover over this control lights up, 0 for none.
int HoverLabelId(const char* name) {
  for (const op::HoverTarget& h : op::HoverTargets()) {
    if (!SameName(h.source, name)) continue;
    for (const Child& c : kChildren)
      if (SameName(c.name, h.label)) return c.id;
  }
  return 0;
}

bool Clickable(const Child& c) { return c.id == IDC_LbSiteKelunord || ClickAction(c.name) != op::Action::None; }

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


UINT WinPollTimer::Interval() {
  static const UINT interval = [] {
    const char* env = std::getenv("KELUNORD_TEST_POLL_MS");
    const long ms = env ? std::strtol(env, nullptr, 10) : 0;
    return ms > 0 ? static_cast<UINT>(ms) : static_cast<UINT>(bridge::kPollIntervalMs);
  }();
  return interval;
}

void WinPollTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) SetTimer(window_, kId, Interval(), nullptr);
  else KillTimer(window_, kId);
}

TFormPrincipal::TFormPrincipal(const driver::DriverApi& api, bool fileWake)
    : autoTeste_(api, app::ProgramDeps(api).ini.write), fileWakeWanted_(fileWake) {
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
  CreateWindowExA(0, kWindowClass, op::kProgramTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                  r.bottom - r.top, nullptr, nullptr, Instance(), this);
  timer_.Attach(hwnd_);
  CreateMenus();
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  auto icon = [](int id) {
    return static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED));
  };
  tray_ = std::make_unique<TTrayIcon>(hwnd_, popupMenu_, icon(IDI_STOPPED), icon(IDI_RUNNING));
  help_.SetOwner(hwnd_);
  shell_.SetOwner(hwnd_);
  configuracoes_.SetOwner(hwnd_);
  autoTeste_.SetOwner(hwnd_);
  about_.SetOwner(hwnd_);
  smartHelp_.SetOwner(hwnd_);

  flow_ = std::make_unique<op::MainFlow>(app::ProgramDeps(api), *this, *tray_, timer_);
  flow_->Attach({&configuracoes_, &autoTeste_, &about_, &smartHelp_, &help_, &shell_});
}

TFormPrincipal::~TFormPrincipal() {
  if (hwnd_) DestroyWindow(hwnd_);
  DestroyMenu(popupMenu_);
  DestroyAcceleratorTable(shortcuts_);
  for (HBITMAP b : {menuExitImage_, backdrop_, startImage_, stopImage_})
    if (b) DeleteObject(b);
}

// The tray menu and the shortcut keys, from the flow's tables.
void TFormPrincipal::CreateMenus() {
  popupMenu_ = CreatePopupMenu();
  const auto items = op::TrayMenuItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const op::MenuItem& item = items[i];
    if (SameName(item.caption, "-")) {
      AppendMenuA(popupMenu_, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT id = kMenuCommandBase + static_cast<UINT>(i);
    AppendMenuA(popupMenu_, MF_STRING, id, Ansi(item.caption).c_str());
    if (item.image == op::kImageExit) {
      menuExitImage_ = MenuImage(IDI_MENU_EXIT);
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      info.hbmpItem = menuExitImage_;
      SetMenuItemInfoA(popupMenu_, id, FALSE, &info);
    }
  }
  std::vector<ACCEL> keys;
  const auto shortcuts = op::ShortcutKeys();
  for (size_t i = 0; i < shortcuts.size(); ++i)
    keys.push_back({FVIRTKEY, static_cast<WORD>(VK_F1 + shortcuts[i].functionKey - 1),
                    static_cast<WORD>(kKeyCommandBase + i)});
  shortcuts_ = CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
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
    const DWORD style = WS_CHILD | SS_OWNERDRAW | (Clickable(c) ? SS_NOTIFY : 0) | (c.visible ? WS_VISIBLE : 0);
    HWND child = CreateWindowExA(0, "Static", Ansi(c.text).c_str(), style, c.x, c.y, c.w, c.h, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), Instance(), nullptr);
    if (HoverLabelId(c.name)) SetWindowSubclass(child, &TFormPrincipal::ChildProc, 0, reinterpret_cast<DWORD_PTR>(this));
    if (c.hint) hints.Add(child, c.hint);
  }
}

// The picture under the children: the banner, the panel with its background
// picture, the window's colour (clBtnHighlight) elsewhere.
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
  DrawTextA(dc, text.c_str(), -1, &box, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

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
  const int label = c ? HoverLabelId(c->name) : 0;
  if (msg == WM_MOUSEMOVE && label && self->hovered_ != label) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
    self->SetHover(label);
  } else if (msg == WM_MOUSELEAVE && label && self->hovered_ == label) {
    self->SetHover(0);
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

bool TFormPrincipal::TranslateShortcut(MSG& msg) {
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  return TranslateAcceleratorA(hwnd_, shortcuts_, &msg) != 0;
}

void TFormPrincipal::FormCreate() {
  flow_->FormCreate();
  // The directory's change notification and the HTTP queue wake the loop;
  // the window's timer stays as the fallback (a file system that sends no
  // events, a wake the system refused).
  try {
    if (fileWakeWanted_) {
      fileWake_ = std::make_unique<bridge::CommandFileWake>();
      fileWake_->Follow(flow_->Status().Path);
    }
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "kelunord-monitor: no file-system wake (%s); polling only\n", e.what());
    fileWake_.reset();
  }
  const intptr_t http = flow_->HttpWaitHandle();
  if (!fileWake_ && http == -1) return;
  try {
    waker_ = std::make_unique<HandleWaker>(hwnd_, kWake);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "kelunord-monitor: no wake (%s); polling only\n", e.what());
    return;
  }
  if (fileWake_) waker_->Watch(kFileSlot, reinterpret_cast<HANDLE>(fileWake_->WaitHandle()));
  if (http != -1) waker_->Watch(kHttpSlot, reinterpret_cast<HANDLE>(http));
}

void TFormPrincipal::JobCycle() {
  if (fileWake_) fileWake_->Follow(flow_->Status().Path);  // a changed Path, or its directory back
  flow_->TimerSearchFileTimer();
  if (waker_) waker_->Rearm(kHttpSlot);  // the cycle served the queue
}

void TFormPrincipal::Woken(size_t slot) {
  if (!waker_) return;
  if (slot == kFileSlot && fileWake_) {
    const bool appeared = fileWake_->Take(flow_->Status().Path);
    waker_->Rearm(kFileSlot);
    // Stopped, or inside a cycle (a message box's loop): the next tick looks.
    if (appeared && flow_->Running()) JobCycle();
  } else if (slot == kHttpSlot) {
    // Not now: the next cycle serves the queue, and rearms.
    if (flow_->HttpRequestWaiting()) waker_->Rearm(kHttpSlot);
  }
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
      if (c && Clickable(*c)) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (lp && HIWORD(wp) != STN_CLICKED) return 0;  // a child's other news
      if (lp) {
        // The second press of a double-click lands on STOP where START was
        // (a window of its own, so no double-click message): no click.
        const DWORD at = GetMessagePos();
        const op::DoubleClickLimits limits{GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK),
                                           GetSystemMetrics(SM_CYDOUBLECLK)};
        if (!presses_.Press(static_cast<uint32_t>(GetMessageTime()), static_cast<short>(LOWORD(at)),
                            static_cast<short>(HIWORD(at)), limits))
          return 0;
      }
      Command(LOWORD(wp));
      return 0;
    case WM_TIMER:
      if (wp == WinPollTimer::kId) JobCycle();
      return 0;
    case kWake:
      Woken(static_cast<size_t>(wp));
      return 0;
    case WM_SYSCOMMAND:
      // In the tray-only mode minimizing hides the window.
      if ((wp & 0xFFF0) == SC_MINIMIZE && flow_->HidesOnMinimize()) {
        HideWindow();
        return 0;
      }
      break;
    case kTrayCallback:
      if (lp == WM_LBUTTONDBLCLK && ModalToFront()) return 0;
      flow_->TrayMouse(lp == WM_RBUTTONDOWN      ? op::TrayMouseEvent::RightButtonDown
                       : lp == WM_LBUTTONDBLCLK ? op::TrayMouseEvent::LeftDoubleClick
                                                : op::TrayMouseEvent::Other);
      return 0;
    case WM_CLOSE:
      if (flow_->FormClose()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:  // FormDestroy
      if (waker_) waker_->Stop();
      flow_->FormDestroy();
      KillTimer(hwnd_, WinPollTimer::kId);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == taskbarCreated_ && taskbarCreated_) {
        flow_->NotificationAreaAppeared();
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

// The window is disabled while a modal dialog or message box it owns runs;
// the tray menu and the keys still reach it. Its last active pop-up (and that
// one's, for a message box over a dialog) is the one the operator must finish.
bool TFormPrincipal::ModalToFront() {
  if (IsWindowEnabled(hwnd_)) return false;
  HWND front = hwnd_;
  for (int depth = 0; depth < 8; ++depth) {
    HWND popup = GetLastActivePopup(front);
    if (!popup || popup == front || !IsWindowVisible(popup)) break;
    front = popup;
  }
  if (front != hwnd_) SetForegroundWindow(front);
  return true;
}

// A click on a child, a tray menu item or a shortcut key.
void TFormPrincipal::Command(int id) {
  if (ModalToFront()) return;
  if (id == IDC_LbSiteKelunord) {
    flow_->LbSiteKelunordClick(WindowText(GetDlgItem(hwnd_, id)));
    return;
  }
  if (const Child* c = FindChild(id)) return flow_->Perform(ClickAction(c->name));
  const auto items = op::TrayMenuItems();
  if (id >= kMenuCommandBase && id < kMenuCommandBase + static_cast<int>(items.size()))
    return flow_->Perform(items[static_cast<size_t>(id - kMenuCommandBase)].action);
  const auto keys = op::ShortcutKeys();
  if (id >= kKeyCommandBase && id < kKeyCommandBase + static_cast<int>(keys.size()))
    return flow_->Perform(keys[static_cast<size_t>(id - kKeyCommandBase)].action);
}

// ---- op::MainView ----

op::MessageAnswer TFormPrincipal::ShowMessage(const op::Message& message) { return ShowMessageBox(hwnd_, message); }

void TFormPrincipal::ShowRunLook(op::RunLook look) {
  const bool running = look == op::RunLook::Running;
  ::ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTOP : IDC_ImgSTART), SW_SHOW);
  ::ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTART : IDC_ImgSTOP), SW_HIDE);
  ::ShowWindow(GetDlgItem(hwnd_, IDC_LbRunning), running ? SW_SHOW : SW_HIDE);
  ::ShowWindow(GetDlgItem(hwnd_, IDC_LBStopped), running ? SW_HIDE : SW_SHOW);
}

void TFormPrincipal::CentreWindow() { Centre(hwnd_); }

void TFormPrincipal::ShowWindow() { ::ShowWindow(hwnd_, SW_SHOW); }

void TFormPrincipal::RestoreWindow() {
  ::ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void TFormPrincipal::HideWindow() { ::ShowWindow(hwnd_, SW_HIDE); }

// The close request comes back through WM_CLOSE to the flow's confirmation.
void TFormPrincipal::CloseWindow() { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }

}  // namespace kelunord::winui
