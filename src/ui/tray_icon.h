#pragma once
// The notification-area icon of the main window (the operator flows' tray
// view): stopped or running look and tip, the pop-up menu on the right
// button, the window on a double click (on the one primary activation where
// the notification area reports no double-click), and a notification area
// that comes up after the icon was added.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

#include "operator/main_flow.h"
#include "operator/texts.h"

class QMenu;
class QTimer;

namespace kelunord::ui {

using op::kTrayTipAdded;
using op::kTrayTipRunning;
using op::kTrayTipStopped;

class TTrayIcon : public QObject, public op::TrayView {
  Q_OBJECT
 public:
  // `available` tells whether the desktop has a notification area;
  // `activationOpens` whether it reports no double-click, so that its primary
  // activation (a click) stands for one.
  TTrayIcon(QIcon iconStopped, QIcon iconRunning, QMenu* popup, std::function<bool()> available,
            std::function<bool()> activationOpens, QObject* parent = nullptr);
  ~TTrayIcon() override;

  // Puts the icon up with this look; false when the desktop has no
  // notification area at this moment (the icon docks when one comes).
  bool Add(const op::TrayLook& look) override;
  void Modify(const op::TrayLook& look) override;
  void Remove() override;
  // The context menu set on the icon opens by itself on the right button.
  void OpenMenu() override {}

  bool Added() const { return added_; }
  // Up in a notification area.
  bool Shown() const { return shown_; }
  bool RunningLook() const { return running_; }
  QString Tip() const { return tip_; }
  QIcon Icon() const { return running_ ? iconRunning_ : iconStopped_; }

  // A mouse action on the icon, handed on as the flows name it.
  void HandleActivation(QSystemTrayIcon::ActivationReason reason);

  // How often an icon added without a notification area looks for one.
  void SetWatchInterval(int ms);

 signals:
  void Mouse(op::TrayMouseEvent event);
  // A notification area appeared after the icon was added (a desktop panel
  // that starts after the program, as at login).
  void Appeared();

 private:
  void Apply(const op::TrayLook& look);
  void CheckAvailable();

  QIcon iconStopped_;
  QIcon iconRunning_;
  QMenu* popup_;
  std::function<bool()> available_;
  std::function<bool()> activationOpens_;
  QSystemTrayIcon* icon_ = nullptr;
  QTimer* watch_;
  bool added_ = false;
  bool shown_ = false;
  bool running_ = false;
  QString tip_;
};

}  // namespace kelunord::ui
