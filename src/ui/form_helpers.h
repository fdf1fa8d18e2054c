#pragma once
// Small helpers shared by the windows.
#include <QColor>

class QWidget;

namespace kelunord::ui {

// Registers the windows' pictures compiled into the library (once).
void InitUiResources();

// Places a window in the middle of the screen's available area.
void CenterOnScreen(QWidget* window);

// The label's (or any widget's) text colour.
void SetTextColor(QWidget* widget, const QColor& color);
QColor TextColor(const QWidget* widget);

// The window's background: the desktop's button-highlight colour.
void UseButtonHighlightBackground(QWidget* window);

// Makes a label's font bold (and underlined when asked) at a pixel size (0 keeps it).
void SetLabelFont(QWidget* widget, bool bold, bool underline, int pixelSize = 0);

// True when `a` lies in front of `b` (same parent).
bool InFrontOf(const QWidget* a, const QWidget* b);

}  // namespace kelunord::ui
