#pragma once
// Operator messages for the driver library's result codes.
#include <cstdint>
#include <span>

#include "ui/shell_seam.h"

namespace kelunord::ui {

struct ResultMessage {
  int32_t code;
  const char* caption;  // UTF-8
  BoxIcon icon;
  const char* text;     // UTF-8
};

// Every code that has a message; the others have none.
std::span<const ResultMessage> ResultMessages();

// The message of a code, or null when the code has none (1 included).
const ResultMessage* FindResultMessage(int32_t code);

}  // namespace kelunord::ui
