#pragma once
// Everything that waits for the operator outside our own windows, or hands
// something to the desktop: message boxes, the folder browser, the shell's
// "open". Tests put handlers in place to answer them.
#include <QString>
#include <functional>
#include <optional>

#include "operator/message_view.h"

class QWidget;

namespace kelunord::ui {

using BoxIcon = op::MessageKind;
using BoxButtons = op::MessageButtons;
using BoxAnswer = op::MessageAnswer;

struct BoxRequest {
  BoxIcon icon = BoxIcon::Information;
  QString title;
  QString text;
  BoxButtons buttons = BoxButtons::Ok;
};

namespace shell {

// A modal message box; returns the button the operator chose.
BoxAnswer ShowBox(QWidget* parent, const BoxRequest& box);
// The same for a message of the operator flows.
BoxAnswer ShowMessage(QWidget* parent, const op::Message& message);

// The default error box for a failure that leaves a window's handler: the
// failure's own text under the application's title.
void ShowFailure(QWidget* parent, const QString& text);

// The platform's folder browser, opened at startDir (a folder of this host);
// the chosen folder in the platform's own notation, or nothing when the
// operator cancelled.
std::optional<QString> BrowseFolder(QWidget* parent, const QString& title, const QString& startDir);

// Opens a web address, a "mailto:" address or a file with the desktop's
// handler for it. Failures are not examined, as the shell's open is not.
void OpenDocument(const QString& target);

struct Handlers {
  std::function<BoxAnswer(const BoxRequest&)> box;
  std::function<std::optional<QString>(const QString& title, const QString& startDir)> folder;
  std::function<void(const QString& target)> open;
};

// Puts handlers in place of the real boxes and desktop calls while it lives.
class ScopedHandlers {
 public:
  explicit ScopedHandlers(Handlers handlers);
  ~ScopedHandlers();
  ScopedHandlers(const ScopedHandlers&) = delete;
  ScopedHandlers& operator=(const ScopedHandlers&) = delete;

 private:
  Handlers previous_;
};

}  // namespace shell
}  // namespace kelunord::ui
