/*
 * Stands between the windows and the desktop for message boxes, the folder browser and opening
 * documents. Each call looks first at a shared handler set and falls back to Qt when that call's
 * handler is empty. ShowFailure and ShowMessage both end in ShowBox, so one box handler answers
 * them all.
 */
#include "ui/shell_seam.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace kelunord::ui::shell {
namespace {

Handlers& Current() {
  static Handlers handlers;
  return handlers;
}

}  // namespace

BoxAnswer ShowBox(QWidget* parent, const BoxRequest& box) {
  if (Current().box) return Current().box(box);
  QMessageBox mb(box.icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information, box.title, box.text,
                 QMessageBox::NoButton, parent);
  if (box.buttons == BoxButtons::YesNo) {
    mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    mb.setDefaultButton(QMessageBox::Yes);
    // Esc or closing the box counts as No, although Enter picks Yes.
    mb.setEscapeButton(QMessageBox::No);
  } else {
    mb.setStandardButtons(QMessageBox::Ok);
  }
  switch (mb.exec()) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    default: return box.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
  }
}

BoxAnswer ShowMessage(QWidget* parent, const op::Message& message) {
  return ShowBox(parent, {message.kind, QString::fromStdString(message.title), QString::fromStdString(message.text),
                          message.buttons});
}

void ShowFailure(QWidget* parent, const QString& text) { ShowMessage(parent, op::FailureMessage(text.toStdString())); }

std::optional<QString> BrowseFolder(QWidget* parent, const QString& title, const QString& startDir) {
  if (Current().folder) return Current().folder(title, startDir);
  const QString dir = QFileDialog::getExistingDirectory(parent, title, startDir, QFileDialog::ShowDirsOnly);
  // Qt returns an empty string on cancel, which becomes nullopt so callers need not test for an
  // empty path.
  if (dir.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dir);
}

void OpenDocument(const QString& target) {
  if (Current().open) {
    Current().open(target);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

// The whole set is swapped: a handler left empty here reaches the real desktop, not an outer
// scope's handler. Nested scopes must end in reverse order.
ScopedHandlers::ScopedHandlers(Handlers handlers) : previous_(Current()) { Current() = std::move(handlers); }

ScopedHandlers::~ScopedHandlers() { Current() = previous_; }

}  // namespace kelunord::ui::shell
