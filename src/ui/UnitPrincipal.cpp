#include "ui/UnitPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <utility>

#include "ui/UnitAbout.h"
#include "ui/UnitConfiguracoes.h"
#include "ui/UnitInformacoes.h"
#include "ui/UnitSmartHelp.h"
#include "ui/form_helpers.h"
#include "ui/help_system.h"
#include "ui/image_list.h"
#include "ui/qt_command_wake.h"
#include "ui/qt_poll_timer.h"
#include "ui/qt_queue_wake.h"
#include "ui/shell_seam.h"
#include "ui/tray_icon.h"
#include "ui_UnitPrincipal.h"

namespace kelunord::ui {
namespace {

const QColor kRunningGreen(0, 210, 0);
const QColor kServedBlue(0, 80, 160);
const QColor kGrey(128, 128, 128);
constexpr int kLinkPixelSize = 16;

}  // namespace

TFormPrincipal::TFormPrincipal(PrincipalDeps deps, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TFormPrincipal>()),
      deps_(std::move(deps)),
      timer_(new QtPollTimer([this] { TimerSearchFileTimer(); }, this)) {
  InitUiResources();
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
  setFixedSize(465, 310);
  UseButtonHighlightBackground(ui_->centralwidget);

  // The main menu only carries the shortcut keys: its bar is never shown, and
  // the window holds its items so that the keys act while the window is active.
  ui_->MainMenu1->hide();
  addActions(ui_->MainMenu1->actions());
  // A separator has no text: a style that draws menu sections would show it.
  ui_->N2->setSeparator(true);
  ui_->N2->setText(QString());

  tray_ = new TTrayIcon(QIcon(ImageList1(op::kImageStopped)), QIcon(ImageList1(op::kImageRunning)), ui_->PopupMenu1,
                        deps_.trayAvailable ? deps_.trayAvailable : [] { return false; },
                        deps_.trayActivationOpens ? deps_.trayActivationOpens : [] { return false; }, this);
  flow_ = std::make_unique<op::MainFlow>(deps_, *this, *tray_, *timer_);
  ui_->LbRunning->hide();
  ui_->LbAtendido->hide();
  ui_->LbAtendido->setText(QString::fromUtf8(op::kServedCaption));
  ui_->LbSiteKelunord->setText(QString::fromUtf8(kSiteKelunord));
  ApplyLooks();
  ConnectHandlers();
  if (deps_.fileWake) {
    try {
      wake_ = new QtCommandWake([this] { return flow_->Status().Path; }, [this] { return Running(); },
                                [this] { TimerSearchFileTimer(); }, this);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelunord-monitor: no file-system wake (%s); polling only\n", e.what());
    }
  }
}

TFormPrincipal::~TFormPrincipal() {
  delete httpWake_;  // before the flow closes the queue whose handle it listens on
  flow_->FormDestroy();
}

void TFormPrincipal::AttachForms(TFormAutoTeste* autoTeste, TFromAbout* about, TFormConfiguracoes* configuracoes,
                                 TFormSmartHelp* smartHelp) {
  flow_->Attach({configuracoes, autoTeste, about, smartHelp, this, this});
}

QMenu* TFormPrincipal::PopupMenu() const { return ui_->PopupMenu1; }

void TFormPrincipal::ApplyLooks() {
  SetTextColor(ui_->LBStopped, Qt::red);
  SetTextColor(ui_->LbRunning, kRunningGreen);
  SetTextColor(ui_->LbAtendido, kServedBlue);
  for (QLabel* link : {ui_->LbConfiguracoes, ui_->LbTestarImpressora, ui_->LbAjuda, ui_->LbSair}) {
    SetTextColor(link, Qt::white);
    SetLabelFont(link, true, false, kLinkPixelSize);
  }
  SetTextColor(ui_->LbSobre, Qt::white);
  SetTextColor(ui_->LbSiteKelunord, Qt::blue);
  SetTextColor(ui_->Label1, kGrey);
}

// The controls, the tray menu's items and the hidden main menu's keys, each
// wired to the action the flows' tables give it.
void TFormPrincipal::ConnectHandlers() {
  auto perform = [this](op::Action action) { return [this, action] { Perform(action); }; };
  auto item = [&](const char* name, op::Action action) {
    if (auto* a = findChild<QAction*>(QString::fromLatin1(name))) connect(a, &QAction::triggered, this, perform(action));
  };
  for (const op::ControlAction& c : op::ControlActions())
    if (auto* label = findChild<TClickLabel*>(QString::fromLatin1(c.name)))
      connect(label, &TClickLabel::clicked, this, perform(c.action));
  for (const op::MenuItem& m : op::TrayMenuItems()) item(m.name, m.action);
  for (const op::ShortcutKey& k : op::ShortcutKeys()) item(k.name, k.action);
  connect(ui_->LbSiteKelunord, &TClickLabel::clicked, this,
          [this] { Guarded([this] { flow_->OpenSite(ui_->LbSiteKelunord->text().toStdString()); }); });

  // Hover looks: a text label lights up itself; an icon lights up its label.
  for (const op::HoverTarget& h : op::HoverTargets()) {
    auto* source = findChild<TClickLabel*>(QString::fromLatin1(h.source));
    auto* target = findChild<QLabel*>(QString::fromLatin1(h.label));
    if (!source || !target) continue;
    connect(source, &TClickLabel::entered, this, [this, target] { SetHover(target, true); });
    connect(source, &TClickLabel::left, this, [this, target] { SetHover(target, false); });
  }
  // The web-address label changes the pointer only; its own cursor is the hand.
  ui_->LbSiteKelunord->setCursor(Qt::PointingHandCursor);

  connect(tray_, &TTrayIcon::Mouse, this, [this](op::TrayMouseEvent e) { flow_->TrayMouse(e); });
  connect(tray_, &TTrayIcon::Appeared, this, [this] { flow_->NotificationAreaAppeared(); });
}

// Hover look: yellow, bold and underlined while the pointer is on it; white
// and bold otherwise. The hand pointer is the label's own cursor, so a leave
// that never comes (a dialog opened by the click) cannot keep it elsewhere.
void TFormPrincipal::SetHover(QLabel* label, bool hovered) {
  SetTextColor(label, hovered ? Qt::yellow : Qt::white);
  SetLabelFont(label, true, hovered);
}

void TFormPrincipal::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    shell::ShowFailure(this, QString::fromUtf8(e.what()));
  }
}

// ---- the views ----

op::MessageAnswer TFormPrincipal::ShowMessage(const op::Message& message) { return shell::ShowMessage(this, message); }

void TFormPrincipal::ShowRunLook(op::RunLook look) {
  const bool running = look == op::RunLook::Running;
  (running ? ui_->ImgSTOP : ui_->ImgSTART)->raise();
  ui_->LbRunning->setVisible(running);
  ui_->LBStopped->setVisible(look == op::RunLook::Stopped);
  ui_->LbAtendido->setVisible(look == op::RunLook::Served);
}

void TFormPrincipal::CentreWindow() { CenterOnScreen(this); }

void TFormPrincipal::ShowWindow() { show(); }

void TFormPrincipal::RestoreWindow() {
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void TFormPrincipal::HideWindow() { hide(); }

void TFormPrincipal::CloseWindow() { close(); }

void TFormPrincipal::EndApplication() { emit ApplicationEnding(); }

// The modal window on top (a message box over a dialog, say), in front and
// active, its default button focused.
void TFormPrincipal::ModalToFront() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return;
  modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
  modal->show();
  modal->raise();
  modal->activateWindow();
  for (QPushButton* button : modal->findChildren<QPushButton*>())
    if (button->isDefault() && button->isVisible()) {
      button->setFocus(Qt::ActiveWindowFocusReason);
      break;
    }
}

void TFormPrincipal::ShowTopic(const std::string& topic) {
  HelpSystem::Application().ShowTopic(QString::fromStdString(topic));
}

void TFormPrincipal::ShowKeyword(const std::string& keyword) {
  HelpSystem::Application().ShowKeyword(QString::fromStdString(keyword));
}

void TFormPrincipal::Open(const std::string& target) { shell::OpenDocument(QString::fromStdString(target)); }

// ---- events handed to the flow ----

void TFormPrincipal::FormCreate() {
  flow_->FormCreate();
  // The HTTP interface starts with the flow; its requests wake the window's
  // loop as the command files do.
  if (const intptr_t handle = flow_->HttpWaitHandle(); handle != -1)
    httpWake_ = new QtQueueWake(handle, [this] { return flow_->HttpRequestWaiting(); }, this);
}

void TFormPrincipal::Perform(op::Action action) {
  Guarded([=, this] { flow_->Perform(action); });
}

void TFormPrincipal::TimerSearchFileTimer() {
  if (wake_) wake_->Follow();  // the Path may have changed, or its directory come back
  flow_->TimerSearchFileTimer();
  if (httpWake_) httpWake_->Resume();  // the cycle served the queue; listen again
}

void TFormPrincipal::closeEvent(QCloseEvent* event) {
  if (flow_->FormClose()) event->accept();
  else event->ignore();
}

void TFormPrincipal::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !flow_->HidesOnMinimize()) return;
  // In the tray-only mode a minimized window goes to the tray instead.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
  });
}

void TFormPrincipal::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!centred_) {
    centred_ = true;
    CenterOnScreen(this);
  }
}

}  // namespace kelunord::ui
