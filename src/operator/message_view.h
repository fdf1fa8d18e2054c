#pragma once
// Message boxes as the operator flows ask for them.
//
// View interface: MessageView::ShowMessage shows one modal box of a kind
// (its icon), with a title, a text and either an OK button or Yes and No, owned by
// the window that implements it, and returns the button chosen. Closing a
// Yes/No box without choosing answers No. Every window view that shows
// messages derives from MessageView.
//
// Texts are UTF-8, values from the settings record (the port's name, the
// watch directory) converted as they join the fixed texts (message_text.h).
#include <string>

namespace kelunord::op {

enum class MessageKind { Error, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct Message {
  MessageKind kind = MessageKind::Information;
  std::string title;
  std::string text;
  MessageButtons buttons = MessageButtons::Ok;
};

class MessageView {
 public:
  virtual ~MessageView() = default;
  virtual MessageAnswer ShowMessage(const Message& message) = 0;
};

// The default error box of a failure that leaves a window's handler: the
// failure's own text under the program's name.
Message FailureMessage(const std::string& text);

// The port could not be opened at Start: error box titled "Error", the text
// naming the port between double quotes.
Message PortMessage(const std::string& port);

// Another monitor serves the watch directory: shown at Start like the port message.
Message WatchDirectoryMessage(const std::string& directory);

// The printer test asked for while another monitor (the service) serves the
// watch directory, and with it the printer: the test is not run.
Message PrinterServedMessage(const std::string& directory);

// The close confirmation: information box titled "Information", Yes and No.
Message CloseQuestion();

}  // namespace kelunord::op
