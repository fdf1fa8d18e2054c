/*
 * Each conversion step calls its API twice, first without a buffer to learn the length, then to
 * fill a string of exactly that length.
 */
#include "platform/win/code_page.h"

namespace kelunord::platform {

std::string ConvertCodePage(std::string_view text, UINT from, UINT to, DWORD fromFlags) {
  // MultiByteToWideChar fails on a length of 0, so empty text must return here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(from, fromFlags, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(from, fromFlags, text.data(), size, w.data(), wide);
  const int bytes = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace kelunord::platform
