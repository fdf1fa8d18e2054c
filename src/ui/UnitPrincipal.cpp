#include "ui/UnitPrincipal.h"

#include <QCloseEvent>
#include <QMenu>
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
#include "ui/shell_seam.h"
#include "ui/tray_icon.h"
#include "ui_UnitPrincipal.h"

namespace kelunord::ui {
namespace {

const QColor kRunningGreen(0, 210, 0);
const QColor kGrey(128, 128, 128);
constexpr int kLinkPixelSize = 16;

void SayOnceThereIsNoTray() {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr,
               "kelunord-monitor: this desktop has no notification area (system tray); "
               "the window stays on screen in place of the tray icon\n");
}

}  // namespace

TFormPrincipal::TFormPrincipal(PrincipalDeps deps, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TFormPrincipal>()),
      deps_(std::move(deps)),
      bridge_(*deps_.api, deps_.log),
      timer_(new QtPollTimer([this] { TimerSearchFileTimer(); }, this)),
      control_(bridge_, *timer_) {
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
  ui_->N2->setSeparator(true);

  tray_ = new TTrayIcon(QIcon(ImageList1(kImgStopped)), QIcon(ImageList1(kImgRunning)), ui_->PopupMenu1,
                        deps_.trayAvailable ? deps_.trayAvailable : [] { return false; }, this);
  ui_->LbRunning->hide();
  ui_->LbSiteKelunord->setText(QString::fromUtf8(kSiteKelunord));
  ApplyLooks();
  ConnectHandlers();
  if (deps_.fileWake) {
    try {
      wake_ = new QtCommandWake([this] { return status_.Path; }, [this] { return Running(); },
                                [this] { TimerSearchFileTimer(); }, this);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelunord-monitor: no file-system wake (%s); polling only\n", e.what());
    }
  }
}

TFormPrincipal::~TFormPrincipal() { tray_->Remove(); }

void TFormPrincipal::AttachForms(TFormAutoTeste* autoTeste, TFromAbout* about, TFormConfiguracoes* configuracoes,
                                 TFormSmartHelp* smartHelp) {
  autoTeste_ = autoTeste;
  about_ = about;
  configuracoes_ = configuracoes;
  smartHelp_ = smartHelp;
}

bool TFormPrincipal::Running() const { return control_.Running(); }

QMenu* TFormPrincipal::PopupMenu() const { return ui_->PopupMenu1; }

void TFormPrincipal::ApplyLooks() {
  SetTextColor(ui_->LBStopped, Qt::red);
  SetTextColor(ui_->LbRunning, kRunningGreen);
  for (QLabel* link : {ui_->LbConfiguracoes, ui_->LbTestarImpressora, ui_->LbAjuda, ui_->LbSair}) {
    SetTextColor(link, Qt::white);
    SetLabelFont(link, true, false, kLinkPixelSize);
  }
  SetTextColor(ui_->LbSobre, Qt::white);
  SetTextColor(ui_->LbSiteKelunord, Qt::blue);
  SetTextColor(ui_->Label1, kGrey);
}

void TFormPrincipal::ConnectHandlers() {
  auto on = [this](auto* sender, auto signal, void (TFormPrincipal::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  auto click = [&](TClickLabel* label, void (TFormPrincipal::*handler)()) { on(label, &TClickLabel::clicked, handler); };
  auto item = [&](QAction* action, void (TFormPrincipal::*handler)()) { on(action, &QAction::triggered, handler); };

  click(ui_->ImgSTART, &TFormPrincipal::ImgSTARTClick);
  item(ui_->Start1, &TFormPrincipal::ImgSTARTClick);
  click(ui_->ImgSTOP, &TFormPrincipal::ImgSTOPClick);
  item(ui_->Stop1, &TFormPrincipal::ImgSTOPClick);
  for (TClickLabel* l : {ui_->LbConfiguracoes, ui_->LBConfiguracoesBottom}) click(l, &TFormPrincipal::LbConfiguracoesClick);
  for (QAction* a : {ui_->KelunordTeste1, ui_->Configuracoes1}) item(a, &TFormPrincipal::LbConfiguracoesClick);
  for (TClickLabel* l : {ui_->LbTestarImpressora, ui_->LbTestarImpressoraBottom})
    click(l, &TFormPrincipal::LbTestarImpressoraClick);
  for (QAction* a : {ui_->InformaesdaImpressora1, ui_->estar1}) item(a, &TFormPrincipal::LbTestarImpressoraClick);
  for (TClickLabel* l : {ui_->LbAjuda, ui_->LBAjudaBottom}) click(l, &TFormPrincipal::LbAjudaClick);
  // The tray menu's "Ajuda" opens the help too, as the label and F7 do.
  for (QAction* a : {ui_->Ajuda1, ui_->Ajuda2}) item(a, &TFormPrincipal::LbAjudaClick);
  click(ui_->LbSobre, &TFormPrincipal::LbSobreClick);
  for (QAction* a : {ui_->Sobre1, ui_->About1}) item(a, &TFormPrincipal::LbSobreClick);
  item(ui_->Hep1, &TFormPrincipal::Hep1Click);
  for (TClickLabel* l : {ui_->LbSair, ui_->LBSairBottom}) click(l, &TFormPrincipal::LbSairClick);
  for (QAction* a : {ui_->Sair1, ui_->Sair2}) item(a, &TFormPrincipal::LbSairClick);
  click(ui_->LbSiteKelunord, &TFormPrincipal::LbSiteKelunordClick);

  // Hover looks: a text label lights up itself; an icon lights up its label.
  const std::pair<TClickLabel*, QLabel*> hovers[] = {
      {ui_->LbSobre, ui_->LbSobre},
      {ui_->LbConfiguracoes, ui_->LbConfiguracoes},
      {ui_->LbTestarImpressora, ui_->LbTestarImpressora},
      {ui_->LbSair, ui_->LbSair},
      {ui_->LbAjuda, ui_->LbAjuda},
      {ui_->LBConfiguracoesBottom, ui_->LbConfiguracoes},
      {ui_->LbTestarImpressoraBottom, ui_->LbTestarImpressora},
      {ui_->LBAjudaBottom, ui_->LbAjuda},
      {ui_->LBSairBottom, ui_->LbSair},
  };
  for (auto [source, target] : hovers) {
    connect(source, &TClickLabel::entered, this, [this, target] { SetHover(target, true); });
    connect(source, &TClickLabel::left, this, [this, target] { SetHover(target, false); });
  }
  // The web-address label changes the pointer only; its own cursor is the hand.
  ui_->LbSiteKelunord->setCursor(Qt::PointingHandCursor);

  connect(tray_, &TTrayIcon::ShowWindowRequested, this, &TFormPrincipal::ShowFromTray);
  connect(tray_, &TTrayIcon::Appeared, this, &TFormPrincipal::NotificationAreaAppeared);
}

// Hover look: yellow, bold and underlined while the pointer is on it; white
// and bold otherwise. The hand pointer is the label's own cursor, so a leave
// that never comes (a dialog opened by the click) cannot keep it elsewhere.
void TFormPrincipal::SetHover(QLabel* label, bool hovered) {
  SetTextColor(label, hovered ? Qt::yellow : Qt::white);
  SetLabelFont(label, true, hovered);
}

bool TFormPrincipal::Guarded(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    shell::ShowFailure(this, QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- start-up ----

void TFormPrincipal::FormCreate() {
  // A message shown during start-up (the port message of an auto start) is
  // placed over the window, which must already be where it will appear.
  CenterOnScreen(this);
  try {
    CreateSequence();
  } catch (const std::exception& e) {
    shell::ShowFailure(this, QString::fromUtf8(e.what()));
  }
  // Until the tray icon is up, the window is meant to be shown when the
  // program's loop starts; a start-up that failed before shows it.
  if (showMainForm_) show();
}

void TFormPrincipal::CreateSequence() {
  deps_.settings.load(status_, bridge_.Flags().logEnabled);
  deps_.ini.writeStartupKeys(*deps_.api);
  AddTrayIcon();
  if (status_.AutoStart) ImgSTARTClick();
  if (status_.ExeMode != 1 || !tray_->Shown()) show();
}

void TFormPrincipal::AddTrayIcon() {
  showMainForm_ = false;
  if (!tray_->Add()) SayOnceThereIsNoTray();
  hide();
}

void TFormPrincipal::SetTrayState(int state) { tray_->SetTrayState(state); }

// The window stayed on screen for want of a notification area; in the
// tray-only mode it goes there now.
void TFormPrincipal::NotificationAreaAppeared() {
  if (status_.ExeMode == 1) hide();
}

// ---- run control ----

void TFormPrincipal::ImgSTARTClick() {
  ui_->ImgSTOP->raise();
  SetTrayState(1);
  ui_->LbRunning->show();
  ui_->LBStopped->hide();
  if (control_.Start()) return;
  shell::ShowBox(this, {BoxIcon::Error, QStringLiteral("Error"), QString::fromStdString(bridge::PortMessage(status_.COM)),
                        BoxButtons::Ok});
  ImgSTOPClick();
}

void TFormPrincipal::ImgSTOPClick() {
  ui_->ImgSTART->raise();
  SetTrayState(0);
  ui_->LbRunning->hide();
  ui_->LBStopped->show();
  control_.Stop();  // timer off, then the port closed
}

void TFormPrincipal::TimerSearchFileTimer() {
  if (wake_) wake_->Follow();  // the Path may have changed, or its directory come back
  control_.TimerSearchFileTimer(status_.Path);
}

// ---- the flows around the dialogs that need the printer ----

void TFormPrincipal::LbConfiguracoesClick() {
  if (!configuracoes_) return;
  const bool wasRunning = Running();
  ImgSTOPClick();
  configuracoes_->Fill(status_);
  if (configuracoes_->exec() == QDialog::Accepted) {
    configuracoes_->CopyTo(status_);
    // A failure ends the flow here: its text is shown and the bridge stays stopped.
    if (!Guarded([this] { deps_.settings.applyConfirmed(status_, bridge_.Flags().logEnabled, *deps_.api); }))
      return;
  }
  if (wasRunning) ImgSTARTClick();
}

void TFormPrincipal::LbTestarImpressoraClick() {
  if (!autoTeste_) return;
  const bool wasRunning = Running();
  ImgSTOPClick();
  autoTeste_->exec();
  if (wasRunning) ImgSTARTClick();
}

// ---- the other windows, help and links ----

void TFormPrincipal::LbAjudaClick() {
  HelpSystem::Application().ShowTopic(QString::fromUtf8(kHelpTopic));
  HelpSystem::Application().ShowKeyword(QString::fromUtf8(kHelpKeyword));
}

void TFormPrincipal::LbSobreClick() {
  if (about_) about_->exec();
}

void TFormPrincipal::Hep1Click() {
  if (smartHelp_) smartHelp_->exec();
}

void TFormPrincipal::LbSairClick() { close(); }

void TFormPrincipal::LbSiteKelunordClick() { shell::OpenDocument(ui_->LbSiteKelunord->text()); }

void TFormPrincipal::ShowFromTray() {
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

// ---- close, minimize ----

void TFormPrincipal::closeEvent(QCloseEvent* event) {
  if (closeConfirmed_) {
    event->accept();
    return;
  }
  const BoxRequest question{BoxIcon::Information, QStringLiteral("Information"), QString::fromUtf8(kCloseQuestion),
                            BoxButtons::YesNo};
  if (shell::ShowBox(this, question) != BoxAnswer::Yes) {
    event->ignore();
    return;
  }
  event->accept();
  closeConfirmed_ = true;
  // No job cycle may run between the port's close and the end of the loop.
  timer_->SetEnabled(false);
  deps_.api->Kelunord_FI_FechaPortaSerial();
  // The operator asked to end the program: a refused INI write is shown, and
  // the program ends all the same.
  Guarded([this] { deps_.ini.writeClosingKeys(); });
  emit ApplicationEnding();
}

bool TFormPrincipal::HidesOnMinimize() const { return status_.ExeMode == 1 && tray_->Shown(); }

void TFormPrincipal::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !HidesOnMinimize()) return;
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
