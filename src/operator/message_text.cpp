#include "operator/message_text.h"

#include "platform/machine_text.h"

namespace kelunord::op {

MessageText& MessageText::Fixed(std::string_view utf8) {
  text_ += utf8;
  return *this;
}

MessageText& MessageText::Value(std::string_view machineText) {
  text_ += platform::MachineTextToUtf8(machineText);
  return *this;
}

MessageText& MessageText::Quoted(std::string_view machineText) { return Fixed(" \"").Value(machineText).Fixed("\""); }

}  // namespace kelunord::op
