// What the help action opens: the maker's file where it exists, else our page
// for the topic (or the index), else a message naming every place looked at.
#include <gtest/gtest.h>

#include "operator/help_choice.h"
#include "operator/texts.h"
#include "temp_dir.h"

namespace kelunord::op {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

TEST(HelpChoice, MakerFileThenOurPageThenTheMessage) {
  TempDir dir;
  const fs::path maker = dir.path() / "ZAROVI32.chm";
  const fs::path first = dir.path() / "a", second = dir.path() / "b";
  fs::create_directories(first);
  fs::create_directories(second);
  const std::vector<fs::path> dirs{first, second};

  HelpChoice c = ChooseHelp(maker, kHelpTopic, dirs);
  EXPECT_EQ(c.kind, HelpChoice::Kind::NotFound);
  for (const fs::path& p : {maker, first / "utilizar.html", second / "utilizar.html"})
    EXPECT_NE(c.message.find(p.string()), std::string::npos) << c.message;

  WriteFile(second / "index.html", "");
  c = ChooseHelp(maker, kHelpTopic, dirs);
  EXPECT_EQ(c.kind, HelpChoice::Kind::Page);
  EXPECT_EQ(c.path, second / "index.html");  // no page for the topic there: the index

  WriteFile(second / "utilizar.html", "");
  EXPECT_EQ(ChooseHelp(maker, kHelpTopic, dirs).path, second / "utilizar.html");
  EXPECT_EQ(ChooseHelp(maker, "OUTRO_TOPICO", dirs).path, second / "index.html");

  WriteFile(maker, "");
  c = ChooseHelp(maker, kHelpTopic, dirs);
  EXPECT_EQ(c.kind, HelpChoice::Kind::MakerFile);
  EXPECT_EQ(c.path, maker);
}

// The same request text and not-found box for both windows.
TEST(HelpChoice, TopicRequestAndNotFoundBox) {
  const struct {
    const char* topic;
    const char* request;
  } cases[] = {
      {"COMO_UTILIZAR", "C:\\A\\ZAROVI32.chm::/COMO_UTILIZAR.htm"},
      {"pagina.htm", "C:\\A\\ZAROVI32.chm::/pagina.htm"},
      {"PAGINA.HTML", "C:\\A\\ZAROVI32.chm::/PAGINA.HTML"},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpTopicRequest("C:\\A\\ZAROVI32.chm", c.topic), c.request) << c.topic;
  const Message box = HelpNotFoundMessage(ChooseHelp({}, "x", {}));
  EXPECT_EQ(box.title, kProgramTitle);
  EXPECT_EQ(box.kind, MessageKind::Information);
  EXPECT_EQ(box.text, "A ajuda não foi encontrada. Procurei:");
}

}  // namespace
}  // namespace kelunord::op
