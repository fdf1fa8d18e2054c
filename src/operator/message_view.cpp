/*
 * Composes message boxes as plain Message values, which a MessageView then shows. Port and
 * directory names are converted to UTF-8 by MessageText, but FailureMessage passes its text on
 * unconverted.
 */
#include "operator/message_view.h"

#include "bridge/run_control.h"
#include "operator/message_text.h"
#include "operator/texts.h"

namespace kelunord::op {

Message FailureMessage(const std::string& text) {
  return {MessageKind::Error, kProgramTitle, text, MessageButtons::Ok};
}

// Quoted puts in the space before the opening quote, so port COM3 adds ` "COM3"` to the fixed
// text.
Message PortMessage(const std::string& port) {
  return {MessageKind::Error, "Error", MessageText(bridge::kPortMessageText).Quoted(port).str(), MessageButtons::Ok};
}

Message WatchDirectoryMessage(const std::string& directory) {
  return {MessageKind::Error, "Error", MessageText(bridge::kWatchDirectoryInUseText).Quoted(directory).str(),
          MessageButtons::Ok};
}

Message PrinterServedMessage(const std::string& directory) {
  return {MessageKind::Information, kProgramTitle,
          MessageText("Outro Kelunord MONITOR (ou o serviço) atende a impressora pelo diretório")
              .Quoted(directory)
              .Fixed(".\nO teste não foi executado, para não disputar a impressora com ele. Para testá-la por "
                     "aqui, pare o outro monitor antes.")
              .str(),
          MessageButtons::Ok};
}

// The one box here that offers a choice, so the caller has to look at the answer.
Message CloseQuestion() { return {MessageKind::Information, "Information", kCloseQuestion, MessageButtons::YesNo}; }

}  // namespace kelunord::op
