#pragma once
// The notification-area icon of the main window: stopped or running look and
// tip, the pop-up menu on the right button, the window on a double click.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;
class QTimer;

namespace kelunord::ui {

inline constexpr const char* kTrayTipAdded = "Kelunord MONITOR";
inline constexpr const char* kTrayTipRunning = "Kelunord MONITOR - Running";
inline constexpr const char* kTrayTipStopped = "Kelunord MONITOR - Stopped";

class TTrayIcon : public QObject {
  Q_OBJECT
 public:
  // `available` tells whether the desktop has a notification area.
  TTrayIcon(QIcon iconStopped, QIcon iconRunning, QMenu* popup, std::function<bool()> available,
            QObject* parent = nullptr);
  ~TTrayIcon() override;

  // Puts the icon up in the stopped look with the tip "Kelunord MONITOR".
  // False when the desktop has no notification area at this moment.
  bool Add();
  // State 1: running look and tip; any other value: stopped.
  void SetTrayState(int state);
  // Takes the icon down.
  void Remove();

  bool Added() const { return added_; }
  // Up in a notification area (known when it was added).
  bool Shown() const { return shown_; }
  bool RunningLook() const { return running_; }
  QString Tip() const { return tip_; }
  QIcon Icon() const { return running_ ? iconRunning_ : iconStopped_; }

  // What the icon does with a mouse action: the right button opens the pop-up
  // menu (the platform puts it at the cursor), a double click asks for the
  // window, a single click does nothing.
  void HandleActivation(QSystemTrayIcon::ActivationReason reason);

  // How often an icon added without a notification area looks for one.
  void SetWatchInterval(int ms);

 signals:
  void ShowWindowRequested();
  // A notification area appeared after the icon was added (a desktop panel
  // that starts after the program, as at login): the icon is now shown.
  void Appeared();

 private:
  void Apply();
  void CheckAvailable();

  QIcon iconStopped_;
  QIcon iconRunning_;
  QMenu* popup_;
  std::function<bool()> available_;
  QSystemTrayIcon* icon_ = nullptr;
  QTimer* watch_;
  bool added_ = false;
  bool shown_ = false;
  bool running_ = false;
  QString tip_;
};

}  // namespace kelunord::ui
