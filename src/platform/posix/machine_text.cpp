/*
 * Passes valid UTF-8 through unchanged and converts any other text from Windows-1252 to UTF-8.
 */
#include "platform/machine_text.h"

#include "platform/text_1252.h"

namespace kelunord::platform {

std::string MachineTextToUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  return Windows1252ToUtf8(text, Unassigned::AsReplacement);
}

}  // namespace kelunord::platform
