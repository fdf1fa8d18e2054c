/*
 * Holds stateless widget helpers for placement, palette and font, plus the one-time registration
 * of the compiled-in pictures.
 */
#include "ui/form_helpers.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace kelunord::ui {

void CenterOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  // On an area of 1920 x 1080 at the origin the centre is (959, 539), so a 400 x 300 window moves
  // to (759, 389).
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, color);
  widget->setPalette(p);
}

QColor TextColor(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

void UseButtonHighlightBackground(QWidget* window) {
  QPalette p = window->palette();
  p.setColor(QPalette::Window, p.color(QPalette::Light));
  window->setPalette(p);
  window->setAutoFillBackground(true);
}

void SetLabelFont(QWidget* widget, bool bold, bool underline, int pixelSize) {
  QFont f = widget->font();
  f.setBold(bold);
  f.setUnderline(underline);
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  widget->setFont(f);
}

// Qt keeps siblings in stacking order, the topmost last, so the higher index lies in front.
// Widgets without a common parent give false.
bool InFrontOf(const QWidget* a, const QWidget* b) {
  const QObject* parent = a->parent();
  if (!parent || parent != b->parent()) return false;
  const auto& children = parent->children();
  return children.indexOf(a) > children.indexOf(b);
}

}  // namespace kelunord::ui

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void InitKelunordUiResources() { Q_INIT_RESOURCE(kelunord_ui); }

void kelunord::ui::InitUiResources() {
  static const bool done = (InitKelunordUiResources(), true);
  (void)done;
}
