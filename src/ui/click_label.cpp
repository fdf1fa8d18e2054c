#include "ui/click_label.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "operator/double_click.h"

namespace kelunord::ui {
namespace {

// One pointer: the labels share what the last press was.
op::DoubleClickAsOne& Presses() {
  static op::DoubleClickAsOne presses;
  return presses;
}

}  // namespace

void TClickLabel::mousePressEvent(QMouseEvent* e) {
  pressed_ = false;
  if (e->button() == Qt::LeftButton) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int distance = hints->mouseDoubleClickDistance();
    const QPoint at = e->globalPosition().toPoint();
    pressed_ = Presses().Press(static_cast<uint32_t>(e->timestamp()), at.x(), at.y(),
                               {static_cast<uint32_t>(hints->mouseDoubleClickInterval()), 2 * distance, 2 * distance});
  }
  QLabel::mousePressEvent(e);
}

// The double-click follows its second press, already judged: no press again
// (the default takes it for one).
void TClickLabel::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

// A click is a left press and release inside the label, as a button counts it.
void TClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(e);
  if (click) emit clicked();
}

void TClickLabel::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  emit entered();
}

void TClickLabel::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  emit left();
}

}  // namespace kelunord::ui
