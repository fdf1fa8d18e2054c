/*
 * Wraps a QTimer as the bridge's polling timer, calling the tick on each timeout.
 */
#include "ui/qt_poll_timer.h"

namespace kelunord::ui {

QtPollTimer::QtPollTimer(std::function<void()> tick, QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("TimerSearchFile"));
  timer_.setInterval(bridge::kPollIntervalMs);
  // Qt's default coarse timer may drift by 5 percent.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, std::move(tick));
}

void QtPollTimer::SetEnabled(bool enabled) {
  if (enabled) timer_.start();
  else timer_.stop();
}

}  // namespace kelunord::ui
