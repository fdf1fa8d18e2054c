// Every option of the two programs and every setting appears in --help, in
// the manual pages and in the help pages, held against the tables that the
// parsers themselves use: a new row that nobody documents fails here.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings_cli.h"
#include "send/send_options.h"
#include "temp_dir.h"

namespace kelunord {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = KELUNORD_SOURCE_DIR;

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  for (size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) out.append(buffer.data(), n);
  return out;
}

// The manual page's text with roff's escapes for "-" and its font changes gone.
std::string ManPage(const char* name) {
  std::string page = testing::ReadFile(kSource / "packaging/linux" / name);
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

std::string HelpPages() {
  std::string all;
  for (const auto& entry : fs::directory_iterator(kSource / "docs/help"))
    if (entry.path().extension() == ".html") all += testing::ReadFile(entry.path());
  return all;
}

std::string Quote(const std::string& s) { return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// An item of its own in each place: a row of --help, a tagged paragraph
// (.TP) of the manual page, a table row of the help pages.
void ExpectDocumented(const std::string& name, const std::string& help, const std::string& man,
                      const std::string& pages) {
  SCOPED_TRACE(name);
  const std::string n = Quote(name);
  EXPECT_TRUE(std::regex_search(help, std::regex("(^|\n)  " + n + "( |\n)"))) << "--help";
  EXPECT_TRUE(std::regex_search(man, std::regex("\n\\.TP\n\\.B[IR]? " + n + "( |\n)"))) << "manual page";
  EXPECT_TRUE(std::regex_search(pages, std::regex("<td><code>" + n + "[ <]"))) << "help pages";
}

TEST(DocumentationAgainstTables, MonitorOptionsAndSettings) {
  const std::string help = Output(std::string(KELUNORD_BIN_DIR) + "/kelunord-monitor --help");
  const std::string man = ManPage("kelunord-monitor.1"), pages = HelpPages();
  ASSERT_FALSE(help.empty());
  for (const app::OptionRow& row : app::MonitorOptions()) ExpectDocumented(row.name, help, man, pages);
  for (const app::SettingInfo& s : app::AllSettings()) ExpectDocumented(s.name, help, man, pages);
}

TEST(DocumentationAgainstTables, SendOptions) {
  const std::string help = Output(std::string(KELUNORD_BIN_DIR) + "/kelunord-send --help");
  const std::string man = ManPage("kelunord-send.1"), pages = HelpPages();
  ASSERT_FALSE(help.empty());
  for (const send::SendOptionRow& row : send::SendOptionTable()) ExpectDocumented(row.name, help, man, pages);
}

TEST(DocumentationAgainstTables, TheCheckSeesAMissingItem) {
  // A name that no table has is found nowhere: the patterns do not match loosely.
  const std::string help = Output(std::string(KELUNORD_BIN_DIR) + "/kelunord-monitor --help");
  const std::string man = ManPage("kelunord-monitor.1"), pages = HelpPages();
  for (const char* absent : {"--head", "Http", "--set-all"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(std::regex_search(help, std::regex(std::string("(^|\n)  ") + Quote(absent) + "( |\n)")));
    EXPECT_FALSE(std::regex_search(man, std::regex("\n\\.TP\n\\.B[IR]? " + Quote(absent) + "( |\n)")));
    EXPECT_FALSE(std::regex_search(pages, std::regex("<td><code>" + Quote(absent) + "[ <]")));
  }
}

}  // namespace
}  // namespace kelunord
