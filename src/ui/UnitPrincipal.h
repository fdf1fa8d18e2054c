#pragma once
// TFormPrincipal: the main window, the Qt view of the operator flows' main
// flow (operator/main_flow.h), which owns the settings record and the bridge.
// The window draws the looks, owns the polling timer and the tray icon, and
// hands every event to the flow.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "operator/main_flow.h"
#include "operator/texts.h"
#include "ui/principal_deps.h"

class QLabel;

namespace Ui {
class TFormPrincipal;
}

namespace kelunord::ui {

class QtPollTimer;
class QtCommandWake;
class QtQueueWake;
class TTrayIcon;
class TFormAutoTeste;
class TFromAbout;
class TFormConfiguracoes;
class TFormSmartHelp;

using op::kCloseQuestion;
using op::kEmailKelunord;
using op::kHelpFile;
using op::kHelpKeyword;
using op::kHelpTopic;
using op::kSiteKelunord;

class TFormPrincipal : public QMainWindow, public op::MainView, public op::HelpView, public op::ShellView {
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

  settings::TStatus& Status() { return flow_->Status(); }
  bridge::CommandBridge& Bridge() { return flow_->Bridge(); }
  bool Running() const { return flow_->Running(); }
  const TTrayIcon& Tray() const { return *tray_; }
  // The tray icon's mouse actions arrive here.
  TTrayIcon& Tray() { return *tray_; }
  QMenu* PopupMenu() const;

  // The views the flow drives.
  op::MessageAnswer ShowMessage(const op::Message& message) override;
  void ShowRunLook(op::RunLook look) override;
  void CentreWindow() override;
  void ShowWindow() override;
  void RestoreWindow() override;
  void HideWindow() override;
  void CloseWindow() override;
  void EndApplication() override;
  void ModalToFront() override;
  void ShowTopic(const std::string& topic) override;
  void ShowKeyword(const std::string& keyword) override;
  void Open(const std::string& target) override;

 signals:
  // The close was confirmed and its duties done: the application ends.
  void ApplicationEnding();

 public:
  // What a control, a tray menu item or a key asks for; a failure that leaves
  // the flow goes to the default error box.
  void Perform(op::Action action);
  // The polling timer's tick (and a command file's wake): a job cycle.
  void TimerSearchFileTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void changeEvent(QEvent* event) override;      // minimize in ExeMode 1
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectHandlers();
  void ApplyLooks();
  void SetHover(QLabel* label, bool hovered);
  // Runs a handler; a failure that leaves it goes to the default error box.
  void Guarded(const std::function<void()>& handler);

  std::unique_ptr<Ui::TFormPrincipal> ui_;
  PrincipalDeps deps_;
  QtPollTimer* timer_;
  QtCommandWake* wake_ = nullptr;
  QtQueueWake* httpWake_ = nullptr;
  TTrayIcon* tray_;
  std::unique_ptr<op::MainFlow> flow_;
  bool centred_ = false;
};

}  // namespace kelunord::ui
