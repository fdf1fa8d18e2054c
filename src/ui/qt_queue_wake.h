#pragma once
// The HTTP queue's wake in the windows' event loop: a waiting request is run
// as soon as it arrives, not at the next tick of TimerSearchFile.
#include <QObject>
#include <cstdint>
#include <functional>

namespace kelunord::ui {

class QtQueueWake : public QObject {
  Q_OBJECT
 public:
  // `handle` is ready while requests wait (an eventfd, or an event on
  // Windows). `serve` runs one; false means not now, and the wake pauses
  // until Resume (the next job cycle serves the queue meanwhile).
  QtQueueWake(intptr_t handle, std::function<bool()> serve, QObject* parent = nullptr);

  void Resume();

 private:
  void Ready();
  void SetListening(bool on);

  std::function<bool()> serve_;
  QObject* notifier_ = nullptr;
};

}  // namespace kelunord::ui
