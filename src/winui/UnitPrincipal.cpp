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
#include "winui/principal_layout.h"
#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {

using namespace principal;

namespace {

// A handle of the HandleWaker turned ready; wParam: its slot.
constexpr UINT kWake = WM_APP + 2;
constexpr size_t kFileSlot = 0, kHttpSlot = 1;

const char* const kWindowClass = "TFormPrincipal";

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

// The button Enter presses in a dialog or message box: the one the dialog
// names, else the one drawn as the default; null when none is usable.
HWND DefaultButton(HWND dialog) {
  auto usable = [](HWND b) { return b && IsWindowVisible(b) && IsWindowEnabled(b); };
  const LRESULT named = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(named) == DC_HASDEFID) {
    HWND b = GetDlgItem(dialog, LOWORD(named));
    if (usable(b)) return b;
  }
  for (HWND b = GetWindow(dialog, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
    if ((SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && usable(b)) return b;
  return nullptr;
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
  // The exit item's picture takes the check mark's column, as nothing is
  // checked: the items' texts are measured and drawn at the same place, so
  // the longest is not cut short.
  MENUINFO style{};
  style.cbSize = sizeof style;
  style.fMask = MIM_STYLE;
  style.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(popupMenu_, &style);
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
// one's, for a message box over a dialog) is the one the operator must finish:
// it comes to the front with its default button focused, where the tray
// menu's foreground switch had taken the focus away.
void TFormPrincipal::ModalToFront() {
  HWND front = hwnd_;
  for (int depth = 0; depth < 8; ++depth) {
    HWND popup = GetLastActivePopup(front);
    if (!popup || popup == front || !IsWindowVisible(popup)) break;
    front = popup;
  }
  if (front == hwnd_) return;
  if (IsIconic(front)) ::ShowWindow(front, SW_RESTORE);
  SetForegroundWindow(front);
  if (HWND button = DefaultButton(front)) SendMessageA(front, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

// A click on a child, a tray menu item or a shortcut key.
void TFormPrincipal::Command(int id) {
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
