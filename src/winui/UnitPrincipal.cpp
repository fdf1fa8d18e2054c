#include "winui/UnitPrincipal.h"

#include <commctrl.h>

#include <string_view>
#include <utility>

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

const char* const kWindowClass = "TFormPrincipal";

// Compares the characters, not the pointers; neither name may be null.
bool SameName(const char* a, const char* b) { return std::string_view(a) == b; }

// The tables name controls by string, so the first entry with this name decides. None means that a
// click on the control has no action.
op::Action ClickAction(const char* name) {
  for (const op::ControlAction& c : op::ControlActions())
    if (SameName(c.name, name)) return c.action;
  return op::Action::None;
}

// The text label a hover over this control lights up, 0 for none.
int HoverLabelId(const char* name) {
  // Goes from source name to label name, then from label name to the child's id; a label that is
  // not among kChildren counts as no match.
  for (const op::HoverTarget& h : op::HoverTargets()) {
    if (!SameName(h.source, name)) continue;
    for (const Child& c : kChildren)
      if (SameName(c.name, h.label)) return c.id;
  }
  return 0;
}

// Decides both SS_NOTIFY and the hand cursor, so the two agree. The site label is named here
// because Command treats it apart from the action table.
bool Clickable(const Child& c) { return c.id == IDC_LbSiteKelunord || ClickAction(c.name) != op::Action::None; }

// The button Enter presses in a dialog or message box: the one the dialog
// names, else the one drawn as the default; null when none is usable.
HWND DefaultButton(HWND dialog) {
  // A hidden or disabled button could not take the key. The printer test's OK button, for one,
  // stays hidden until the results panel is in front.
  auto usable = [](HWND b) { return b && IsWindowVisible(b) && IsWindowEnabled(b); };
  const LRESULT named = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  // The low word is a button id only when the high word says so.
  if (HIWORD(named) == DC_HASDEFID) {
    HWND b = GetDlgItem(dialog, LOWORD(named));
    if (usable(b)) return b;
  }
  for (HWND b = GetWindow(dialog, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
    if ((SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && usable(b)) return b;
  return nullptr;
}

}  // namespace

// autoTeste_ and fileWakeWanted_ take their share of deps here, before the body moves deps into
// the flow.
TFormPrincipal::TFormPrincipal(PrincipalDeps deps)
    : autoTeste_(*deps.api, deps.ini.write), fileWakeWanted_(deps.fileWake) {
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
  // Grows the client rectangle to the outer one, so left and top turn negative and the size has to
  // be taken as a difference. With a border of 3 and a caption of 22, a client area of 400 by 300
  // becomes -3,-25,403,303, which is 406 by 328.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  // WM_CREATE arrives inside this call, so the children exist when it returns, while tray_ and
  // flow_ do not yet. Passing this lets WndProc find the object.
  CreateWindowExA(0, kWindowClass, op::kProgramTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                  r.bottom - r.top, nullptr, nullptr, Instance(), this);
  timer_.Attach(hwnd_);
  // The shell broadcasts this message when it creates the taskbar, also after a restart of its
  // own; tray icons have to be added again then.
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  auto icon = [](int id) {
    return static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED));
  };
  tray_ = std::make_unique<TTrayIcon>(hwnd_, menus_.Popup(), icon(IDI_STOPPED), icon(IDI_RUNNING));
  help_.SetOwner(hwnd_);
  shell_.SetOwner(hwnd_);
  configuracoes_.SetOwner(hwnd_);
  autoTeste_.SetOwner(hwnd_);
  about_.SetOwner(hwnd_);
  smartHelp_.SetOwner(hwnd_);

  // The last use of deps, which is moved from here on. The flow works on this window, the tray and
  // the timer, so all three have to be ready first.
  flow_ = std::make_unique<op::MainFlow>(std::move(deps), *this, *tray_, timer_);
  flow_->Attach({&configuracoes_, &autoTeste_, &about_, &smartHelp_, &help_, &shell_});
}

TFormPrincipal::~TFormPrincipal() {
  // Sends WM_DESTROY before it returns, and that handler uses wakes_ and flow_, so it has to run
  // here while the members still live. After a normal close hwnd_ is null already.
  if (hwnd_) DestroyWindow(hwnd_);
  for (HBITMAP b : {backdrop_, startImage_, stopImage_})
    if (b) DeleteObject(b);
}

// ---- the window and its children ----

LRESULT CALLBACK TFormPrincipal::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Ties the window to its object. Messages that come before this one find no pointer and go to
  // the default procedure.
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
    // Without SS_NOTIFY a static control lets the mouse through to its parent: it would send no
    // click and get no mouse moves, so a hover source needs it too.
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
  // Both the label that loses the light and the one that gains it are repainted; 0 stands for no
  // label and is skipped.
  for (int id : {previous, labelId})
    if (id) InvalidateRect(GetDlgItem(hwnd_, id), nullptr, FALSE);
}

LRESULT CALLBACK TFormPrincipal::ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* self = reinterpret_cast<TFormPrincipal*>(ref);
  const Child* c = FindChild(GetDlgCtrlID(hwnd));
  const int label = c ? HoverLabelId(c->name) : 0;
  // WM_MOUSELEAVE comes only on request and once per request, so it is asked for when the label
  // lights up, not on every move.
  if (msg == WM_MOUSEMOVE && label && self->hovered_ != label) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
    // The leave message clears the light only while this control's own label is lit; another
    // control may have lit its label in the meantime.
    self->SetHover(label);
  } else if (msg == WM_MOUSELEAVE && label && self->hovered_ == label) {
    self->SetHover(0);
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void TFormPrincipal::FormCreate() {
  flow_->FormCreate();
  // Wake messages call into the flow, so they start only after its FormCreate.
  wakes_.Start(hwnd_, *flow_, fileWakeWanted_);
}

LRESULT TFormPrincipal::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateChildren();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since WM_PAINT draws the backdrop itself; erasing first
      // would flicker.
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
      // lp is the control's window for a child and 0 for a menu item or shortcut key, so only
      // clicks on children pass the double-click check.
      if (lp && HIWORD(wp) != STN_CLICKED) return 0;  // a child's other news
      if (lp) {
        // The second press of a double-click lands on STOP where START was
        // (a window of its own, so no double-click message): no click.
        const DWORD at = GetMessagePos();
        const op::DoubleClickLimits limits{GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK),
                                           GetSystemMetrics(SM_CYDOUBLECLK)};
        // Screen positions can be negative on a monitor left of or above the primary one; the cast
        // to short keeps the sign, so 0xFF38 is read as -200 and not 65336.
        if (!presses_.Press(static_cast<uint32_t>(GetMessageTime()), static_cast<short>(LOWORD(at)),
                            static_cast<short>(HIWORD(at)), limits))
          return 0;
      }
      Command(LOWORD(wp));
      return 0;
    case WM_TIMER:
      if (wp == WinPollTimer::kId) wakes_.JobCycle(*flow_);
      return 0;
    case JobWakes::kMessage:
      wakes_.Woken(static_cast<size_t>(wp), *flow_);
      return 0;
    case WM_SYSCOMMAND:
      // In the tray-only mode minimizing hides the window.
      if ((wp & 0xFFF0) == SC_MINIMIZE && flow_->HidesOnMinimize()) {
        HideWindow();
        return 0;
      }
      break;
    case kTrayCallback:
      // The tray callback carries the mouse message in lp.
      flow_->TrayMouse(lp == WM_RBUTTONDOWN      ? op::TrayMouseEvent::RightButtonDown
                       : lp == WM_LBUTTONDBLCLK ? op::TrayMouseEvent::LeftDoubleClick
                                                : op::TrayMouseEvent::Other);
      return 0;
    case WM_CLOSE:
      // A false answer keeps the window open; the default handling, which would destroy it, is
      // never reached.
      if (flow_->FormClose()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:  // FormDestroy
      // The wakes stop first, so that none reaches a flow that is shutting down.
      wakes_.Stop();
      flow_->FormDestroy();
      KillTimer(hwnd_, WinPollTimer::kId);
      // Tells the destructor that there is no window left to destroy.
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      // The number is known only at run time, so it cannot be a case label. Zero means that
      // registering failed, and must not match a message numbered 0.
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
  // For a message box over a dialog the steps go from main window to dialog to box, and end when
  // the box names itself. The bound of 8 keeps the walk finite.
  for (int depth = 0; depth < 8; ++depth) {
    HWND popup = GetLastActivePopup(front);
    if (!popup || popup == front || !IsWindowVisible(popup)) break;
    front = popup;
  }
  if (front == hwnd_) return;
  if (IsIconic(front)) ::ShowWindow(front, SW_RESTORE);
  SetForegroundWindow(front);
  // WM_NEXTDLGCTL moves the default-button mark along with the focus, which a plain SetFocus would
  // not.
  if (HWND button = DefaultButton(front)) SendMessageA(front, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

// A click on a child, a tray menu item or a shortcut key.
void TFormPrincipal::Command(int id) {
  // The address is the label's present text, so changing the caption changes the page opened.
  if (id == IDC_LbSiteKelunord) {
    flow_->OpenSite(WindowText(GetDlgItem(hwnd_, id)));
    return;
  }
  // Child ids are looked up first, so a menu or key command must not share an id with a child.
  if (const Child* c = FindChild(id)) return flow_->Perform(ClickAction(c->name));
  flow_->Perform(PrincipalMenus::CommandAction(id));
}

// ---- op::MainView ----

op::MessageAnswer TFormPrincipal::ShowMessage(const op::Message& message) { return ShowMessageBox(hwnd_, message); }

void TFormPrincipal::ShowRunLook(op::RunLook look) {
  const bool running = look == op::RunLook::Running;
  ::ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTOP : IDC_ImgSTART), SW_SHOW);
  ::ShowWindow(GetDlgItem(hwnd_, running ? IDC_ImgSTART : IDC_ImgSTOP), SW_HIDE);
  ::ShowWindow(GetDlgItem(hwnd_, IDC_LbRunning), running ? SW_SHOW : SW_HIDE);
  ::ShowWindow(GetDlgItem(hwnd_, IDC_LBStopped), look == op::RunLook::Stopped ? SW_SHOW : SW_HIDE);
  ::ShowWindow(GetDlgItem(hwnd_, IDC_LbAtendido), look == op::RunLook::Served ? SW_SHOW : SW_HIDE);
}

void TFormPrincipal::CentreWindow() { Centre(hwnd_); }

// The member hides the Windows function of the same name; without the leading :: the call would
// not reach it.
void TFormPrincipal::ShowWindow() { ::ShowWindow(hwnd_, SW_SHOW); }

// SW_SHOW alone would leave a minimized window minimized, so that case needs SW_RESTORE.
void TFormPrincipal::RestoreWindow() {
  ::ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void TFormPrincipal::HideWindow() { ::ShowWindow(hwnd_, SW_HIDE); }

// The close request comes back through WM_CLOSE to the flow's confirmation.
void TFormPrincipal::CloseWindow() { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }

}  // namespace kelunord::winui
