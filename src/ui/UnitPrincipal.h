#pragma once
// TFormPrincipal: the main window. It owns the settings record, the bridge with
// its polling timer and the tray icon; it starts the program, runs Start and
// Stop, opens the other windows and confirms the end of the program.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "settings/TStatus.h"
#include "ui/principal_deps.h"

class QLabel;

namespace Ui {
class TFormPrincipal;
}

namespace kelunord::ui {

class QtPollTimer;
class QtCommandWake;
class TTrayIcon;
class TFormAutoTeste;
class TFromAbout;
class TFormConfiguracoes;
class TFormSmartHelp;

inline constexpr const char* kSiteKelunord = "https://www.kelunord.example";
inline constexpr const char* kEmailKelunord = "suporte@kelunord.example";
inline constexpr const char* kHelpFile = ".\\ZAROVI32.chm";
inline constexpr const char* kHelpTopic = "UTIL_DRIVER_REMOTO";
inline constexpr const char* kHelpKeyword = "Como Utilizar o Kelunord MONITOR";
inline constexpr const char* kCloseQuestion = "Deseja fechar o programa ?";

class TFormPrincipal : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormPrincipal(PrincipalDeps deps, QWidget* parent = nullptr);
  ~TFormPrincipal() override;  // FormDestroy: the tray icon goes

  // The windows the flows open; the program creates them with this one.
  void AttachForms(TFormAutoTeste* autoTeste, TFromAbout* about, TFormConfiguracoes* configuracoes,
                   TFormSmartHelp* smartHelp);

  // The start-up sequence. A failure skips the remaining steps and is shown;
  // the window is then shown whatever the ExeMode.
  void FormCreate();

  settings::TStatus& Status() { return status_; }
  bridge::CommandBridge& Bridge() { return bridge_; }
  bool Running() const;
  const TTrayIcon& Tray() const { return *tray_; }
  // The tray icon's mouse actions arrive here.
  TTrayIcon& Tray() { return *tray_; }
  QMenu* PopupMenu() const;

 signals:
  // The close was confirmed and its duties done: the application ends.
  void ApplicationEnding();

 public slots:
  void ImgSTARTClick();
  void ImgSTOPClick();
  void LbConfiguracoesClick();
  void LbTestarImpressoraClick();
  void LbAjudaClick();
  void LbSobreClick();
  void Hep1Click();
  void LbSairClick();
  void LbSiteKelunordClick();
  void TimerSearchFileTimer();
  // Shows the window (double click on the tray icon).
  void ShowFromTray();
  // A notification area came up after the start.
  void NotificationAreaAppeared();

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void changeEvent(QEvent* event) override;      // minimize in ExeMode 1
  void showEvent(QShowEvent* event) override;

 private:
  void CreateSequence();
  void AddTrayIcon();
  void SetTrayState(int state);
  void ConnectHandlers();
  void ApplyLooks();
  void SetHover(QLabel* label, bool hovered);
  // Runs a handler; a failure that leaves it goes to the default error box.
  // False when it failed.
  bool Guarded(const std::function<void()>& handler);
  bool HidesOnMinimize() const;

  std::unique_ptr<Ui::TFormPrincipal> ui_;
  PrincipalDeps deps_;
  settings::TStatus status_;
  bridge::CommandBridge bridge_;
  QtPollTimer* timer_;
  QtCommandWake* wake_ = nullptr;
  bridge::RunControl control_;
  TTrayIcon* tray_;
  bool showMainForm_ = true;  // cleared when the tray icon goes up
  bool closeConfirmed_ = false;
  bool centred_ = false;
  TFormAutoTeste* autoTeste_ = nullptr;
  TFromAbout* about_ = nullptr;
  TFormConfiguracoes* configuracoes_ = nullptr;
  TFormSmartHelp* smartHelp_ = nullptr;
};

}  // namespace kelunord::ui
