#include "ui/tray_icon.h"

#include <QMenu>
#include <QTimer>

namespace kelunord::ui {

TTrayIcon::TTrayIcon(QIcon iconStopped, QIcon iconRunning, QMenu* popup, std::function<bool()> available,
                     QObject* parent)
    : QObject(parent),
      iconStopped_(std::move(iconStopped)),
      iconRunning_(std::move(iconRunning)),
      popup_(popup),
      available_(std::move(available)),
      watch_(new QTimer(this)) {
  // Qt tells nobody when a notification area comes up; it is looked for.
  watch_->setInterval(1000);
  connect(watch_, &QTimer::timeout, this, &TTrayIcon::CheckAvailable);
}

TTrayIcon::~TTrayIcon() { Remove(); }

bool TTrayIcon::Add() {
  added_ = true;
  running_ = false;
  tip_ = QString::fromUtf8(kTrayTipAdded);
  if (!icon_) {
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(popup_);
    connect(icon_, &QSystemTrayIcon::activated, this, &TTrayIcon::HandleActivation);
  }
  Apply();
  // Shown also without a notification area: the icon docks when one appears
  // later (a desktop panel that starts after the program).
  icon_->show();
  shown_ = available_();
  if (shown_) watch_->stop();
  else watch_->start();
  return shown_;
}

void TTrayIcon::SetWatchInterval(int ms) { watch_->setInterval(ms); }

void TTrayIcon::CheckAvailable() {
  if (!added_ || shown_) {
    watch_->stop();
    return;
  }
  if (!available_()) return;
  watch_->stop();
  shown_ = true;
  emit Appeared();
}

void TTrayIcon::SetTrayState(int state) {
  running_ = state == 1;
  tip_ = QString::fromUtf8(running_ ? kTrayTipRunning : kTrayTipStopped);
  Apply();
}

void TTrayIcon::Remove() {
  if (icon_) icon_->hide();
  watch_->stop();
  shown_ = false;
  added_ = false;
}

void TTrayIcon::Apply() {
  if (!icon_) return;
  icon_->setIcon(Icon());
  icon_->setToolTip(tip_);
}

void TTrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
  // The context menu set on the icon opens by itself on the right button.
  if (reason == QSystemTrayIcon::DoubleClick) emit ShowWindowRequested();
}

}  // namespace kelunord::ui
