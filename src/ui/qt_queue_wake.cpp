#include "ui/qt_queue_wake.h"

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace kelunord::ui {

QtQueueWake::QtQueueWake(intptr_t handle, std::function<bool()> serve, QObject* parent)
    : QObject(parent), serve_(std::move(serve)) {
#ifdef Q_OS_WIN
  auto* n = new QWinEventNotifier(reinterpret_cast<void*>(handle), this);
  connect(n, &QWinEventNotifier::activated, this, &QtQueueWake::Ready);
#else
  auto* n = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, this);
  connect(n, &QSocketNotifier::activated, this, &QtQueueWake::Ready);
#endif
  notifier_ = n;
}

void QtQueueWake::Resume() { SetListening(true); }

// The handle stays ready while requests wait: a refused turn would come back
// at once, so the wake stops listening until Resume.
void QtQueueWake::Ready() {
  if (!serve_()) SetListening(false);
}

void QtQueueWake::SetListening(bool on) {
#ifdef Q_OS_WIN
  static_cast<QWinEventNotifier*>(notifier_)->setEnabled(on);
#else
  static_cast<QSocketNotifier*>(notifier_)->setEnabled(on);
#endif
}

}  // namespace kelunord::ui
