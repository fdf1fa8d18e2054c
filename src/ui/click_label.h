#pragma once
// A label that reports clicks and the mouse entering or leaving it: the
// pictures and link labels of the windows act on these. A double-click is one
// click, also when its second press lands on another label (STOP shown where
// START was).
#include <QLabel>

namespace kelunord::ui {

class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TClickLabel(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void clicked();
  void entered();
  void left();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  bool pressed_ = false;
};

}  // namespace kelunord::ui
