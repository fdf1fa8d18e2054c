// Value rules, text conversion and the state file's format.
#include <gtest/gtest.h>

#include "model_driver.h"
#include "simulator/cp1252.h"
#include "simulator/state_file.h"
#include "simulator/values.h"

namespace kelunord::testing {
namespace {

using namespace simulator;

// Without a separator the digits already count the smallest unit: with two decimals "350" and
// "3,50" both give 350, and "3.5" is padded to it. maxDigits counts digits after scaling, so
// "1000" passes a limit of 4 while "100,00", which is 10000, does not.
TEST(Values, ParseFixed) {
  struct Case {
    const char* text;
    int decimals, maxDigits;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"3,50", 2, 14, 350},        {"3.5", 2, 14, 350},          {"350", 2, 14, 350},
      {"1000", 2, 4, 1000},        {" 7,00 ", 2, 14, 700},       {",5", 2, 14, 50},
      {"0,750", 3, 7, 750},        {"1", 0, 4, 1},               {"00000000000350", 2, 14, 350},
      {"3,505", 2, 14, {}},        {"1.234,56", 2, 14, {}},      {"-1", 2, 14, {}},
      {"", 2, 14, {}},             {",", 2, 14, {}},             {"1e3", 2, 14, {}},
      {"12345", 2, 4, {}},         {"100,00", 2, 4, {}},         {"99999999999999999999999", 2, 14, {}},
      {"1,5", 0, 4, {}},           {"3,50x", 2, 14, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFixed(c.text, c.decimals, c.maxDigits), c.expected);
  }
  // The whole part gets no thousands separator, and a small value is filled with zeros: 5 with
  // three decimals is "0,005".
  EXPECT_EQ(FormatFixed(123456, 2), "1234,56");
  EXPECT_EQ(FormatFixed(5, 3), "0,005");
  EXPECT_EQ(FormatFixed(-246, 2), "-2,46");
}

TEST(Values, Dates) {
  // Day, month and two-digit year become one number in year, month, day order, so "010326" gives
  // 20260301.
  EXPECT_EQ(ParseDate("010326"), 20260301);
  EXPECT_EQ(ParseDate("29/02/2024"), 20240229);
  // 2026 is not a leap year, so 29 February is refused, as are day 32, a short text, letters and
  // an empty text.
  for (const char* bad : {"290226", "320126", "0103", "aa0326", ""}) EXPECT_FALSE(ParseDate(bad)) << bad;
  EXPECT_EQ(ParseTime("23:59:59"), 235959);
  EXPECT_FALSE(ParseTime("240000"));
  EXPECT_EQ(DdMmYy(20260310), "100326");
}

TEST(Values, Windows1252ToUtf8AndBack) {
  // Byte 0x81 has no character in Windows-1252 and becomes U+FFFD; on the way back the snowman has
  // none either and becomes a question mark.
  EXPECT_EQ(Cp1252ToUtf8("CAF\xC9 \x80 \x81 ok"), "CAFÉ € \xEF\xBF\xBD ok");
  EXPECT_EQ(Utf8ToCp1252("CAFÉ € ☃"), "CAF\xC9 \x80 ?");
}

// The state file says every field back as it was, escapes what would break
// its lines, and refuses anything but a whole file of its version.
TEST(StateFile, RoundTripAndDamage) {
  PrinterState s = NewPrinterState(1000);
  s.counters.coo = 42;
  s.doc.kind = DocKind::Fiscal;
  s.doc.stage = Stage::Paying;
  Item item;
  // Separators, a percent sign, a line break and a byte outside ASCII must all survive the trip.
  item.description = "a|b%c=d:e;f\r\ng \xE9";
  item.tax = "II";
  s.doc.items.push_back(item);
  s.day.tax["01"] = -5;
  Reduction r;
  r.number = 1;
  r.tax = {{"01", 10}, {"NN", 3}};
  s.reductions.push_back(r);
  s.lastLinkedTape = {"CAFÉ", ""};
  const std::string text = SerializeState(s);
  const PrinterState back = ParseState(text);
  // Comparing the two texts covers the serialized fields at once; the description is also checked
  // directly, because equal texts alone do not prove that its characters came back.
  EXPECT_EQ(SerializeState(back), text);
  EXPECT_EQ(back.doc.items.at(0).description, item.description);

  // Each entry spoils one thing in a valid text. The added keys are followed by a new end line, so
  // the file is still complete and the key itself must cause the refusal.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"truncated", text.substr(0, text.size() / 2)},
      {"no end line", text.substr(0, text.rfind("end"))},
      {"other version", "kelunord virtual printer state 2" + text.substr(text.find('\n'))},
      {"unknown key", text.substr(0, text.rfind("end")) + "mystery=1\nend\n"},
      {"bad number", std::string(text).replace(text.find("coo=42"), 6, "coo=4x")},
      {"bad escape", std::string(text).replace(text.find("%7C"), 3, "%ZZ")},
      {"repeated key", text.substr(0, text.rfind("end")) + "coo=43\nend\n"},
  };
  for (const auto& [name, bad] : damaged) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ParseState(bad), StateFileError);
  }
  TempDir dir;
  EXPECT_FALSE(StateFile(dir.path() / "none.state").Load());
}

}  // namespace
}  // namespace kelunord::testing
