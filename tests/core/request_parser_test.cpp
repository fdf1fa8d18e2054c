// Request text, parsing and the strict integer conversion.
#include "bridge/request_parser.h"

#include <gtest/gtest.h>

namespace kelunord::bridge {
namespace {

// Checks the way from raw bytes to a filled command record, one table per stage. ToRequestText
// evens out line ends, ParseRequest splits the text into a number and parameters, and
// StrToIntStrict converts a number or throws ConversionError. Each stage is fed directly, so a
// failing row, named by its trace, points at one function.
struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(StrToIntStrict, TakesTheFormsOfTheProtocolAndRejectsEverythingElse) {
  // Hexadecimal is taken as a 32-bit pattern, so $FFFFFFFF gives -1, while decimal must fit the
  // signed range and 2147483648 is refused. Spaces pass only at the front.
  const IntCase cases[] = {
      {"45", true, 45},           {"  45", true, 45},        {"+7", true, 7},
      {"-7", true, -7},           {"007", true, 7},          {"$1F", true, 31},
      {"x1f", true, 31},          {"X1F", true, 31},         {"0x10", true, 16},
      {"0X10", true, 16},         {"-$10", true, -16},       {"$FFFFFFFF", true, -1},
      {"$000000001", true, 1},    {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},   {"-2147483649", false, 0}, {"$123456789", false, 0},
      {"", false, 0},             {" ", false, 0},           {"-", false, 0},
      {"$", false, 0},            {"0x", false, 0},          {"45 ", false, 0},
      {"2.5", false, 0},          {"- 5", false, 0},         {"abc", false, 0},
      {"\t5", false, 0},          {"1e3", false, 0},         {"$G", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text: '") + c.text + "'");
    if (c.ok) {
      EXPECT_EQ(StrToIntStrict(c.text), c.value);
    } else {
      EXPECT_THROW(StrToIntStrict(c.text), ConversionError);
    }
  }
}

TEST(RequestText, FollowsTheLineRules) {
  // A lone LF becomes CR LF, a lone CR vanishes, and 0x1a cuts the rest. The last row states its
  // length, 7, because a plain literal would end at its NUL byte.
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"45|", "45|"},
      {"45|\r\n", "45|"},
      {"45|\n", "45|"},
      {"1|a\r\nb|", "1|a\r\nb|"},
      {"1|a\nb|", "1|a\r\nb|"},
      {"1|a\rb|", "1|ab|"},
      {"45|\x1a" "junk", "45|"},
      {"a\n\nb", "a\r\n\r\nb"},
      {"", ""},
      {std::string("3|\0x\x80\xff|", 7), std::string("3|\0x\x80\xff|", 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ToRequestText(c.bytes), c.text);
  }
}

TEST(ParseRequest, FillsTheRecordAndCountsFields) {
  const struct {
    std::string text;
    int32_t number;
    std::vector<std::string> params;  // P1, P2, ...; the rest must be empty
    // Not the number of filled parameters: "45|abc" returns 15 with all of them empty, and
    // seventeen values also return 15.
    int fields;
  } cases[] = {
      {"45|", 45, {}, 0},
      {"45|abc", 45, {}, 15},  // text after the last separator is ignored
      {" 45|", 45, {}, 0},
      {"7|||x|", 7, {"", "", "x"}, 3},
      {"45|a||", 45, {"a", ""}, 2},
      {"3|(null)|(Null)| (NULL)|(NULL) |", 3, {"", "", " (NULL)", "(NULL) "}, 4},
      {"1|a\r\nb|", 1, {"a\r\nb"}, 1},
      {"9|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|", 9,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TComando cmd;
    EXPECT_EQ(ParseRequest(c.text, cmd), c.fields);
    EXPECT_EQ(cmd.Numero, c.number);
    for (int i = 1; i <= kParamCount; ++i) {
      std::string expected = i <= static_cast<int>(c.params.size()) ? c.params[static_cast<size_t>(i - 1)] : "";
      EXPECT_EQ(cmd.Param(i), expected) << "P" << i;
    }
  }
}

TEST(ParseRequest, BadNumberRaisesAndKeepsTheOldNumber) {
  for (const char* text : {"45", "45 |", "|", "x|", ""}) {
    SCOPED_TRACE(text);
    TComando cmd;
    // 12 appears in none of the texts, so finding it afterwards shows that Numero was not assigned
    // before the throw.
    cmd.Numero = 12;
    EXPECT_THROW(ParseRequest(text, cmd), ConversionError);
    EXPECT_EQ(cmd.Numero, 12);
  }
}

}  // namespace
}  // namespace kelunord::bridge
