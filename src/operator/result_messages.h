#pragma once
// Operator messages for the driver library's result codes, with no toolkit:
// the windows show them in message boxes, the help pages list them.
#include <cstdint>
#include <span>

#include "operator/message_view.h"

namespace kelunord::op {

struct ResultMessage {
  int32_t code;
  const char* caption;  // UTF-8
  MessageKind kind;
  const char* text;     // UTF-8
};

// Every code that has a message; the others have none.
std::span<const ResultMessage> ResultMessages();

// The message of a code, or null when the code has none (1 included).
const ResultMessage* FindResultMessage(int32_t code);

}  // namespace kelunord::op
