#pragma once
// kelunord-send's options: one table that the parsers consult (which names
// exist, which take a value) and that --help is written from.
#include <span>
#include <string>
#include <string_view>

namespace kelunord::send {

enum class OptionGroup { File, List, Http };

struct SendOptionRow {
  const char* name;   // "--dir"
  const char* value;  // what follows it ("DIR"), or nullptr for a flag
  const char* help;
  OptionGroup group;
};

std::span<const SendOptionRow> SendOptionTable();
const SendOptionRow* FindSendOption(std::string_view name);  // "--dir" or "--dir=..."; nullptr: unknown

// The --help lines of one group's options, wrapped to the terminal's usual 80 columns.
std::string OptionLines(OptionGroup group);

}  // namespace kelunord::send
