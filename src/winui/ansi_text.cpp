/*
 * Converts UTF-8 texts to the ANSI code page and reads a window's text back as bytes.
 */
#include "winui/ansi_text.h"

#include <windows.h>

#include "platform/win/code_page.h"

namespace kelunord::winui {

std::string Ansi(std::string_view text) {
  return platform::ConvertCodePage(text, CP_UTF8, CP_ACP, MB_ERR_INVALID_CHARS);
}

std::string WindowText(HWND window) {
  // One byte more for the terminating null; the count copied then trims it.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace kelunord::winui
