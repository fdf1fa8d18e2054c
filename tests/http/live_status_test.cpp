// The live status page's pieces: the tape read as a command file is (no link
// followed, only its end), the status values in words, and the feed that
// sends each update once built to every viewer, bounded in viewers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "bridge/status_table.h"
#include "http/pages/live_feed.h"
#include "http/pages/live_status.h"
#include "platform/local_time.h"
#include "temp_dir.h"

namespace kelunord::http {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

TEST(LiveTape, ReadAsCommandFilesAre) {
  TempDir dir;
  const fs::path tape = dir.path() / "bobina.txt";
  WriteFile(tape, "CUPOM FISCAL\nARROZ \xC1GUA\n");  // Windows-1252 Á
  Tape t = ReadTape(tape.string());
  ASSERT_TRUE(t.shown);
  EXPECT_EQ(t.text, "CUPOM FISCAL\nARROZ ÁGUA\n");
  EXPECT_FALSE(t.cut);

  // Only the end of a long tape, from a whole line on.
  std::string lines;
  for (int i = 0; lines.size() < 3 * kTapeTailBytes; ++i) lines += "linha " + std::to_string(i) + "\n";
  WriteFile(tape, lines);
  t = ReadTape(tape.string());
  ASSERT_TRUE(t.shown);
  EXPECT_TRUE(t.cut);
  EXPECT_LE(t.text.size(), kTapeTailBytes);
  EXPECT_EQ(t.text.rfind("linha ", 0), 0u);
  EXPECT_EQ(lines.substr(lines.size() - t.text.size()), t.text);

#ifndef _WIN32  // Wine cannot make a symbolic link; the Windows reader refuses reparse points
  // A tape that is a link (to a file it should not show) is not shown at all.
  WriteFile(dir.path() / "segredo.txt", "SEGREDO\n");
  fs::remove(tape);
  fs::create_symlink(dir.path() / "segredo.txt", tape);
  t = ReadTape(tape.string());
  EXPECT_FALSE(t.shown);
  EXPECT_TRUE(t.text.empty());
#endif
  EXPECT_FALSE(ReadTape((dir.path() / "nenhuma.txt").string()).shown);
}

TEST(LiveStatus, KeysOfUnknownOutcomeAreListedForAPerson) {
  LiveFacts facts;
  EXPECT_EQ(nlohmann::json::parse(LiveJson(facts))["unknownKeys"], nlohmann::json::array());
  facts.unknownKeys.push_back({"venda-1042-<b>", 89, std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000))});
  const auto keys = nlohmann::json::parse(LiveJson(facts))["unknownKeys"];
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["key"], "venda-1042-<b>");
  EXPECT_EQ(keys[0]["number"], 89);
  EXPECT_EQ(keys[0]["taken"], platform::LocalTimeText(facts.unknownKeys[0].taken));
}

TEST(LiveStatus, StatusValuesInWords) {
  const struct {
    std::vector<int32_t> values;
    std::vector<std::string> words;
  } cases[] = {
      {{6, 0, 0}, {"comando aceito"}},
      {{6, 0, 3, 1}, {"comando aceito", "pouco papel", "sem papel", "cupom fiscal aberto"}},
      {{21, 4, 0}, {"comando recusado", "alíquota não programada"}},
      {{6, 0, 256}, {"comando aceito", "valor 3, bit 256"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    EXPECT_EQ(bridge::StatusWords(c.values), c.words);
  }
}

TEST(LiveFeed, EveryViewerGetsTheNewestUpdateAndTheTapeOnlyWhenItChanged) {
  RequestLog log;
  std::atomic<int> builds{0}, withoutTape{0};
  std::atomic<int> tapeVersion{1};
  LiveFeed feed(
      log,
      [&](bool withTape) {
        ++builds;
        if (!withTape) ++withoutTape;
        return std::string(withTape ? "{\"tape\":" : "{\"no\":") + std::to_string(log.Counts().http) + "}";
      },
      [&] { return std::to_string(tapeVersion.load()); });
  // The feed makes its first update at once, on its own: an early viewer waits
  // for it, so that every later update comes from a change below.
  std::unique_ptr<EventStream> early = feed.Open();
  ASSERT_TRUE(early);
  std::optional<std::string> first;
  for (int i = 0; i < 500 && (first = early->Next()) == ""; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(first, "event: status\ndata: {\"tape\":0}\n\n");
  std::atomic<int> woken{0};
  std::unique_ptr<EventStream> viewer = feed.Open();
  ASSERT_TRUE(viewer);
  viewer->Start([&] { ++woken; });
  // Waits for a wake, then the piece Next gives.
  auto next = [&](int wakes) {
    for (int i = 0; i < 500 && woken < wakes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(woken, wakes);
    return viewer->Next().value_or("(ended)");
  };
  EXPECT_EQ(viewer->Next(), "event: status\ndata: {\"tape\":0}\n\n");  // a new viewer gets the tape
  EXPECT_EQ(viewer->Next(), "");                                              // nothing new
  log.Add({std::chrono::system_clock::now(), bridge::Transport::Http, 45, "Kelunord_FI_LeituraX", 1, true, 1.0});
  EXPECT_EQ(next(1), "event: status\ndata: {\"no\":1}\n\n");  // the tape unchanged: left out
  ++tapeVersion;
  log.Add({std::chrono::system_clock::now(), bridge::Transport::Http, 45, "Kelunord_FI_LeituraX", 1, true, 1.0});
  EXPECT_EQ(next(2), "event: status\ndata: {\"tape\":2}\n\n");
  log.Touch();  // something else on the page changed: an update without the tape
  EXPECT_EQ(next(3), "event: status\ndata: {\"no\":2}\n\n");
  EXPECT_GE(withoutTape, 1);
}

TEST(LiveFeed, ViewersAreBounded) {
  RequestLog log;
  LiveFeed feed(log, [](bool) { return std::string("{}"); }, [] { return std::string(); });
  std::vector<std::unique_ptr<EventStream>> viewers;
  for (size_t i = 0; i < kMaxViewers; ++i) viewers.push_back(feed.Open());
  EXPECT_TRUE(viewers.back());
  EXPECT_FALSE(feed.Open());
  viewers.pop_back();
  EXPECT_TRUE(feed.Open());  // a viewer who left makes room
}

}  // namespace
}  // namespace kelunord::http
