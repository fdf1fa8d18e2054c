#include "operator/message_view.h"

#include "bridge/run_control.h"
#include "operator/texts.h"

namespace kelunord::op {

Message FailureMessage(const std::string& text) {
  return {MessageKind::Error, kProgramTitle, text, MessageButtons::Ok};
}

Message PortMessage(const std::string& port) {
  return {MessageKind::Error, "Error", bridge::PortMessage(port), MessageButtons::Ok};
}

Message CloseQuestion() { return {MessageKind::Information, "Information", kCloseQuestion, MessageButtons::YesNo}; }

}  // namespace kelunord::op
