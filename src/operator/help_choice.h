#pragma once
// What the help action opens, with no toolkit: the maker's help file where it
// exists, else our help page for the topic, else a message that says where
// the help was looked for. The Qt and the Win32 windows show the choice.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "operator/message_view.h"

namespace kelunord::op {

struct HelpChoice {
  enum class Kind { MakerFile, Page, NotFound };
  Kind kind;
  std::filesystem::path path;  // MakerFile: the help file; Page: our page
  std::string message;         // NotFound: the message box text (UTF-8)
};

// Where our help pages may lie: KELUNORD_HELP_DIR alone when it is set; else
// "help" beside the program (the build tree, the Windows installation), then
// the installed share/kelunord-monitor/help relative to the program.
std::vector<std::filesystem::path> HelpPageDirs(const std::filesystem::path& programDir);

// Our page for a topic ("utilizar.html" for the main window's), else the index.
std::string PageForTopic(std::string_view topic);

// The request for a topic in the maker's help file, as the help viewer takes
// it: "<file>::/<topic>.htm" (a topic that names its page keeps it).
std::string HelpTopicRequest(std::string_view file, std::string_view topic);

// The box of a NotFound choice, the same in both windows: an information box
// under the program's name that says where the help was looked for.
Message HelpNotFoundMessage(const HelpChoice& choice);

// The choice for a topic request: makerFile when it exists, else the topic's
// page (or the index) in the first directory that has it.
HelpChoice ChooseHelp(const std::filesystem::path& makerFile, std::string_view topic,
                      const std::vector<std::filesystem::path>& pageDirs);

}  // namespace kelunord::op
