/*
 * Builds a message by appending to one UTF-8 string, each call returning the object so that calls
 * chain.
 */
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

MessageText& MessageText::Path(const std::filesystem::path& path) {
#ifdef _WIN32
  // The wide name skips the ANSI code page, which could lose characters; char8_t text needs the
  // cast to join a std::string.
  const std::u8string utf8 = path.u8string();
  text_.append(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  return *this;
#else
  return Value(path.native());
#endif
}

MessageText& MessageText::Quoted(std::string_view machineText) { return Fixed(" \"").Value(machineText).Fixed("\""); }

}  // namespace kelunord::op
