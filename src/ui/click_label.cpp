#include "ui/click_label.h"

#include <QMouseEvent>

namespace kelunord::ui {

void TClickLabel::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  QLabel::mousePressEvent(e);
}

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
