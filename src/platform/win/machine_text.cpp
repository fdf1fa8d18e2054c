/*
 * Converts text from the system's ANSI code page to UTF-8.
 */
#include "platform/machine_text.h"

#include "platform/win/code_page.h"

namespace kelunord::platform {

std::string MachineTextToUtf8(std::string_view text) { return ConvertCodePage(text, CP_ACP, CP_UTF8); }

}  // namespace kelunord::platform
