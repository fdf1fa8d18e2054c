/*
 * Shows a stopped or running icon through QSystemTrayIcon and turns its activations into the mouse
 * events the operator flows know. Add shows the icon and asks available_ for a notification area;
 * while there is none, watch_ polls until one comes up and Appeared is emitted. CheckAvailable
 * leaves shown_ false, so Shown turns true only through another Add.
 */
#include "ui/tray_icon.h"

#include <QMenu>
#include <QTimer>
#include <cstdio>

namespace kelunord::ui {
namespace {

void SayOnceThereIsNoTray() {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr,
               "kelunord-monitor: this desktop has no notification area (system tray); "
               "the window stays on screen in place of the tray icon\n");
}

}  // namespace

TTrayIcon::TTrayIcon(QIcon iconStopped, QIcon iconRunning, QMenu* popup, std::function<bool()> available,
                     std::function<bool()> activationOpens, QObject* parent)
    : QObject(parent),
      iconStopped_(std::move(iconStopped)),
      iconRunning_(std::move(iconRunning)),
      popup_(popup),
      available_(std::move(available)),
      activationOpens_(std::move(activationOpens)),
      watch_(new QTimer(this)) {
  // Qt tells nobody when a notification area comes up; it is looked for.
  watch_->setInterval(1000);
  connect(watch_, &QTimer::timeout, this, &TTrayIcon::CheckAvailable);
}

TTrayIcon::~TTrayIcon() { Remove(); }

bool TTrayIcon::Add(const op::TrayLook& look) {
  added_ = true;
  // Created once and kept: Remove only hides the icon, so a later Add reuses it and does not
  // connect the signal a second time.
  if (!icon_) {
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(popup_);
    connect(icon_, &QSystemTrayIcon::activated, this, &TTrayIcon::HandleActivation);
  }
  Apply(look);
  // Shown also without a notification area: the icon docks when one appears.
  icon_->show();
  shown_ = available_();
  if (shown_) {
    watch_->stop();
  } else {
    SayOnceThereIsNoTray();
    watch_->start();
  }
  return shown_;
}

void TTrayIcon::Modify(const op::TrayLook& look) { Apply(look); }

void TTrayIcon::Remove() {
  if (icon_) icon_->hide();
  watch_->stop();
  shown_ = false;
  added_ = false;
}

void TTrayIcon::Apply(const op::TrayLook& look) {
  // Look and tip are stored even before there is an icon, so Icon and Tip answer correctly after
  // an early Modify. running_ has to be set before Icon is called below, which picks the picture
  // by it.
  running_ = look.look == op::RunLook::Running;
  tip_ = QString::fromStdString(look.tip);
  if (!icon_) return;
  icon_->setIcon(Icon());
  icon_->setToolTip(tip_);
}

void TTrayIcon::SetWatchInterval(int ms) { watch_->setInterval(ms); }

void TTrayIcon::CheckAvailable() {
  if (!added_ || shown_) {
    watch_->stop();
    return;
  }
  if (!available_()) return;
  // Stopped before the signal: a slot that calls Add may start the timer again, and a stop after
  // the signal would undo that.
  watch_->stop();
  emit Appeared();
}

void TTrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Context: emit Mouse(op::TrayMouseEvent::RightButtonDown); break;
    case QSystemTrayIcon::DoubleClick: emit Mouse(op::TrayMouseEvent::LeftDoubleClick); break;
    case QSystemTrayIcon::Trigger:
      // An XEmbed tray follows a click with DoubleClick when there is one; a
      // D-Bus tray's click is its only activation.
      emit Mouse(activationOpens_() ? op::TrayMouseEvent::LeftDoubleClick : op::TrayMouseEvent::Other);
      break;
    default: emit Mouse(op::TrayMouseEvent::Other); break;
  }
}

}  // namespace kelunord::ui
