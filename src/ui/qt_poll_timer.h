#pragma once
// TimerSearchFile: the bridge's polling timer over a QTimer.
#include <QObject>
#include <QTimer>
#include <functional>

#include "bridge/run_control.h"

namespace kelunord::ui {

class QtPollTimer : public QObject, public bridge::PollTimer {
  Q_OBJECT
 public:
  // `tick` is the job cycle; the timer starts disabled.
  QtPollTimer(std::function<void()> tick, QObject* parent = nullptr);

  // Enabling (re)starts the countdown: the next tick comes one interval later.
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return timer_.isActive(); }
  int Interval() const { return timer_.interval(); }

 private:
  QTimer timer_{this};  // a child: tests may lengthen its interval
};

}  // namespace kelunord::ui
