/*
 * Decides what the help action shows without opening anything itself. The maker's file wins if it
 * exists; otherwise the topic is turned into a page name and looked for in each directory in turn.
 * When nothing is found, the choice carries a text listing the paths tried, which the message box
 * then shows.
 */
#include "operator/help_choice.h"

#include <cstdlib>
#include <system_error>

#include "operator/message_text.h"
#include "platform/case_insensitive.h"
#include "operator/message_view.h"
#include "operator/texts.h"

namespace kelunord::op {
namespace fs = std::filesystem;

namespace {

bool IsFile(const fs::path& p) {
  std::error_code ec;
  // With the error_code form, a path that cannot be examined counts as no file instead of
  // throwing.
  return fs::is_regular_file(p, ec);
}

struct TopicPage {
  std::string_view topic;
  std::string_view page;
};

constexpr TopicPage kTopicPages[] = {
    {kHelpTopic, "utilizar.html"},  // the main window's: using the monitor
};

}  // namespace

std::vector<fs::path> HelpPageDirs(const fs::path& programDir) {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("KELUNORD_HELP_DIR"); env && *env) return {fs::path(env)};
  std::vector<fs::path> dirs{programDir / "help"};
#ifdef KELUNORD_HELP_RELDIR
  dirs.push_back((programDir / KELUNORD_HELP_RELDIR).lexically_normal());
#endif
  return dirs;
}

std::string PageForTopic(std::string_view topic) {
  for (const TopicPage& t : kTopicPages)
    if (t.topic == topic) return std::string(t.page);
  return "index.html";
}

std::string HelpTopicRequest(std::string_view file, std::string_view topic) {
  auto endsWith = [&](std::string_view suffix) {
    return topic.size() >= suffix.size() &&
           platform::EqualsIgnoringAsciiCase(topic.substr(topic.size() - suffix.size()), suffix);
  };
  const bool namesPage = endsWith(".htm") || endsWith(".html");
  // With the file "a.chm", the topic "print" gives "a.chm::/print.htm", while "print.HTML" stays
  // as it is.
  return std::string(file) + "::/" + std::string(topic) + (namesPage ? "" : ".htm");
}

Message HelpNotFoundMessage(const HelpChoice& choice) {
  return {MessageKind::Information, kProgramTitle, choice.message, MessageButtons::Ok};
}

HelpChoice ChooseHelp(const fs::path& makerFile, std::string_view topic, const std::vector<fs::path>& pageDirs) {
  if (!makerFile.empty() && IsFile(makerFile)) return {HelpChoice::Kind::MakerFile, makerFile, {}};
  const std::string page = PageForTopic(topic);
  for (const fs::path& dir : pageDirs) {
    if (IsFile(dir / page)) return {HelpChoice::Kind::Page, dir / page, {}};
    // The index of this directory comes before the topic's own page in a later one, so the order
    // of pageDirs matters more than an exact match.
    if (IsFile(dir / "index.html")) return {HelpChoice::Kind::Page, dir / "index.html", {}};
  }
  MessageText message("A ajuda não foi encontrada. Procurei:");
  if (!makerFile.empty()) message.Fixed("\n").Path(makerFile);
  for (const fs::path& dir : pageDirs) message.Fixed("\n").Path(dir / page);
  return {HelpChoice::Kind::NotFound, {}, message.str()};
}

}  // namespace kelunord::op
