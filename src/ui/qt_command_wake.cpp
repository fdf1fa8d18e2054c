#include "ui/qt_command_wake.h"

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include "bridge/command_file_wake.h"

namespace kelunord::ui {

QtCommandWake::QtCommandWake(std::function<std::string()> watchDir, std::function<bool()> running,
                             std::function<void()> cycle, QObject* parent)
    : QObject(parent),
      watchDir_(std::move(watchDir)),
      running_(std::move(running)),
      cycle_(std::move(cycle)),
      wake_(std::make_unique<bridge::CommandFileWake>()) {
  Follow();
}

QtCommandWake::~QtCommandWake() = default;

void QtCommandWake::Follow() {
  wake_->Follow(watchDir_());
  Listen();
}

// The notifier follows the watch's handle (the same one for the life of the
// watch on POSIX; a new directory may bring a new one elsewhere).
void QtCommandWake::Listen() {
  const intptr_t handle = wake_->WaitHandle();
  if (handle == handle_ && notifier_) return;
  delete notifier_;
  handle_ = handle;
#ifdef Q_OS_WIN
  auto* n = new QWinEventNotifier(reinterpret_cast<void*>(handle), this);
  connect(n, &QWinEventNotifier::activated, this, &QtCommandWake::Changed);
#else
  auto* n = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, this);
  connect(n, &QSocketNotifier::activated, this, &QtCommandWake::Changed);
#endif
  notifier_ = n;
}

void QtCommandWake::Changed() {
  const bool appeared = wake_->Take(watchDir_());
  Listen();
  // A stopped bridge (the settings or test dialog open, say) serves nothing;
  // the timer's first tick after Start looks anyway.
  if (appeared && running_()) cycle_();
}

}  // namespace kelunord::ui
