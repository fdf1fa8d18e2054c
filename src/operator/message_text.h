#pragma once
// Message texts are UTF-8 in both windows. The program's fixed texts are
// UTF-8 in the sources; a value from the machine (a setting, a path) is in the
// machine's encoding (the ANSI code page on Windows) and is converted before it
// joins them, here, so that no message mixes two encodings.
#include <filesystem>
#include <string>
#include <string_view>

namespace kelunord::op {

class MessageText {
 public:
  explicit MessageText(std::string_view fixed = {}) : text_(fixed) {}
  // A fixed text of the program (UTF-8).
  MessageText& Fixed(std::string_view utf8);
  // A value from the machine, converted to UTF-8.
  MessageText& Value(std::string_view machineText);
  // A path: on Windows from its wide name, elsewhere its bytes as a value.
  MessageText& Path(const std::filesystem::path& path);
  // " \"value\"": a value named between double quotes after the text so far.
  MessageText& Quoted(std::string_view machineText);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kelunord::op
