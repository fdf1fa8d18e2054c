// system.reg as a registry export: typed values, everything else kept as
// written, anything doubtful refused.
#include <gtest/gtest.h>

#include "settings/posix/reg_document.h"

namespace kelunord::settings::posix {
namespace {

// Feeds registry export text to RegDocument::Parse, looks values up with Find, changes them with
// Set and compares what Serialize writes with the exact text expected. The tests go from reading
// single values, through refusals that carry a line number, to edits of documents with foreign
// keys, duplicates or awkward text. Each test builds its own documents and shares no state with
// the others.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer";

std::string Doc(const std::string& body) { return "Windows Registry Editor Version 5.00\r\n\r\n" + body; }

TEST(RegDocument, ReadsEachFormOfValue) {
  struct Case {
    // What stands after the equals sign. Text in hex is UTF-16, low byte first:
    // 43,00,3a,00,5c,00,00,00 gives C, colon, backslash and a closing NUL that the result drops. A
    // payload that does not fit its type, such as two bytes for hex(4), still parses but comes
    // back as Other with empty text and 0.
    const char* data;
    RegType type;
    const char* text;
    uint32_t number;
  } cases[] = {
      {"\"COM3\"", RegType::String, "COM3", 0},
      {"\"C:\\\\a \\\"b\\\"\"", RegType::String, "C:\\a \"b\"", 0},
      {"\"two\\r\\nlines\"", RegType::String, "two\r\nlines", 0},
      {"\"C:\\Dados\"", RegType::String, "C:\\Dados", 0},  // an unknown escape stays as written
      {"dword:0000002a", RegType::DWord, "", 42},
      {"DWORD:FFFFFFFF", RegType::DWord, "", 0xFFFFFFFF},
      {"hex(2):43,00,3a,00,5c,00,00,00", RegType::ExpandString, "C:\\", 0},
      {"hex(2):25,00,41,00,\\\r\n  25,00,00,00", RegType::ExpandString, "%A%", 0},
      {"hex(1):e3,00,00,00", RegType::String, "\xC3\xA3", 0},  // UTF-16 to UTF-8
      {"hex(4):05,00,00,00", RegType::DWord, "", 5},
      {"hex(4):05,00", RegType::Other, "", 0},
      {"hex(2):41", RegType::Other, "", 0},
      {"hex:01,00,00,00", RegType::Other, "", 0},
      {"hex(7):41,00,00,00,00,00", RegType::Other, "", 0},
      {"hex(b):", RegType::Other, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    RegDocument doc = RegDocument::Parse(Doc("[" + std::string(kKey) + "]\r\n\"V\"=" + c.data + "\r\n"));
    auto v = doc.Find(kKey, "V");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->text, c.text);
    EXPECT_EQ(v->number, c.number);
  }
}

TEST(RegDocument, RefusesWhatItCannotReadForSure) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"no header", "[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
      {"an older header", "REGEDIT4\r\n\r\n" + key, 1},
      {"value before any key", Doc("\"A\"=\"1\"\r\n"), 3},
      {"key deletion", Doc("[-HKEY_LOCAL_MACHINE\\Software\\X]\r\n"), 3},
      {"value deletion", Doc(key + "\"A\"=-\r\n"), 4},
      {"unclosed key", Doc("[HKEY_LOCAL_MACHINE\\Software\\X\r\n"), 3},
      {"unterminated text", Doc(key + "\"A\"=\"abc\r\n"), 4},
      {"text followed by more", Doc(key + "\"A\"=\"abc\" x\r\n"), 4},
      {"nine-digit dword", Doc(key + "\"A\"=dword:123456789\r\n"), 4},
      {"bad hex byte", Doc(key + "\"A\"=hex:0g\r\n"), 4},
      {"hex continued past the end", Doc(key + "\"A\"=hex:01,\\"), 4},
      {"stray line", Doc(key + "A=1\r\n"), 4},
      {"no equals sign", Doc(key + "\"A\" \"1\"\r\n"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      RegDocument::Parse(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const RegParseError& e) {
      EXPECT_EQ(e.line, c.line);
    }
  }
}

// A file written by hand or by another program: writing one value changes
// that line only, in place, whatever the case of key and name.
TEST(RegDocument, WritingKeepsEverythingElseAsWritten) {
  const std::string original = Doc(
      "; kept\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Path\"=\"D:\\\\outro\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
      "\"path\"=hex(2):43,00,3a,00,\\\r\n"
      "  5c,00,00,00\r\n"
      "\"Extra\"=hex:01,02\r\n"
      "@=\"default\"\r\n");
  RegDocument doc = RegDocument::Parse(original);
  EXPECT_EQ(doc.Serialize(), original);

  // Case differs and the key ends in a backslash, yet this must hit the existing value: both lines
  // of its hex form give way to one quoted line that keeps the written name.
  doc.Set("hkey_local_machine\\SOFTWARE\\kelunord\\VUVAVIRER\\", "PATH", RegValue::Text("C:\\Caixa"));
  // A new name goes after the last entry of its key; a new key, as in the next call, goes to the
  // end of the document between blank lines.
  doc.Set(kKey, "ExeMode", RegValue::DWord(2));
  doc.Set("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Vuv Avirer",
          RegValue::Text("x"));
  EXPECT_EQ(doc.Serialize(), Doc(
      "; kept\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Path\"=\"D:\\\\outro\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
      "\"path\"=\"C:\\\\Caixa\"\r\n"
      "\"Extra\"=hex:01,02\r\n"
      "@=\"default\"\r\n"
      "\"ExeMode\"=dword:00000002\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
      "\"Vuv Avirer\"=\"x\"\r\n"
      "\r\n"));
}

TEST(RegDocument, TextRoundTripsThroughTheFile) {
  // Quotes, line breaks and a key heading would break up the file if written unescaped. The bytes
  // E7 E3 are not valid UTF-8 and must come back unchanged.
  const std::string text = "C:\\a \"b\"\r\n[HKEY_LOCAL_MACHINE\\Z]\r\n\"Z\"=dword:1 \xE7\xE3o";
  RegDocument doc;
  doc.Set(kKey, "Path", RegValue::Text(text));
  const std::string file = doc.Serialize();
  RegDocument back = RegDocument::Parse(file);
  EXPECT_EQ(back.Find(kKey, "Path")->text, text);
  EXPECT_FALSE(back.HasKey("HKEY_LOCAL_MACHINE\\Z"));  // no key slipped in through the text
}

TEST(RegDocument, LaterEntriesWinAndAWriteLeavesOne) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n";  // lines end in LF only
  RegDocument doc = RegDocument::Parse(
      header + "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=dword:1\n\n[hkey_local_machine\\k]\n\"a\"=dword:2\n");
  EXPECT_EQ(doc.Find("HKEY_LOCAL_MACHINE\\K", "A")->number, 2u);
  // The write lands in the later entry, which keeps its lower-case name; the earlier entry goes,
  // but its key heading stays.
  doc.Set("HKEY_LOCAL_MACHINE\\K", "A", RegValue::DWord(3));
  EXPECT_EQ(doc.Serialize(), header + "[HKEY_LOCAL_MACHINE\\K]\n\n[hkey_local_machine\\k]\n\"a\"=dword:00000003\n");
}

TEST(RegDocument, ReadsAnExportInUtf16) {
  const std::string utf8 = Doc("[HKEY_LOCAL_MACHINE\\K]\r\n\"COM\"=\"COM2\"\r\n");
  // FF FE marks little-endian UTF-16. Adding a zero byte to each char is a full conversion only
  // because the text is ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(RegDocument::Parse(utf16).Find("HKEY_LOCAL_MACHINE\\K", "com")->text, "COM2");
}

}  // namespace
}  // namespace kelunord::settings::posix
