/*
 * Checks the text helpers against fixed examples: number and hex texts, case conversion, trimming,
 * padding and word cutting, date and time texts, and the file name test. The plain text helpers
 * need no setup. The date test installs its own fake clock, and the FileExists tests use the
 * fixture's directory with real files in it.
 */
#include "platform/fakes.h"
#include "session/text_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/kit_fixture.h"

using namespace vantrell;

TEST(TextHelpers, NumberTexts) {
  EXPECT_EQ(NumToText(-5), "-5");
  EXPECT_EQ(NumToText(0), "0");
  // Written as a difference because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(NumToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(WordToText(65535), "65535");
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(10), "000A");
  EXPECT_EQ(HexWord(65535), "FFFF");
}

TEST(TextHelpers, CaseConversionWithCodePage437) {
  EXPECT_EQ(UpperCase("caf\x82"), "CAF\x90");      // café → CAFÉ
  EXPECT_EQ(UpperCase("cr\x8Ame"), "CREME");       // crème loses its accent
  EXPECT_EQ(UpperCase("\xE1\xA4z"), "\xE1\xA5Z");  // ß stays, ñ → Ñ
  EXPECT_EQ(LowerChar('\x90'), '\x82');
  EXPECT_EQ(LowerChar('\x82'), '\x82');
  // 8Ah goes up to a plain 'E', which comes down as 'e': the accent cannot be regained.
  EXPECT_EQ(LowerChar(UpperChar('\x8A')), 'e');    // the tables are not inverse
  // A letter is raised at the start and after a blank or hyphen, but not after an apostrophe, as
  // "O'neil" shows.
  const std::pair<const char*, const char*> proper[] = {
      {"JOHN SMITH-JONES", "John Smith-Jones"}, {"o'NEIL", "O'neil"}, {"  ann", "  Ann"},
      {"-abc", "-Abc"}, {"", ""}, {"\x81" "ber \x84" "LTER", "\x9A" "ber \x8E" "lter"},
  };
  for (const auto& [in, out] : proper) EXPECT_EQ(ProperCase(in), out) << in;
  // Long texts (not held in place by the string) come out whole.
  EXPECT_EQ(ProperCase(std::string(40, 'N')), "N" + std::string(39, 'n'));
  EXPECT_EQ(UpperCase(std::string(300, 'a')), std::string(255, 'A'));
}

TEST(TextHelpers, TrimPadCutAndWords) {
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight(""), "");
  // Trimming takes blanks alone, so the tab ends it and stays.
  EXPECT_EQ(TrimRight("a\t  "), "a\t");
  EXPECT_EQ(PadLeft("ABC", 5), "  ABC");
  EXPECT_EQ(PadRight("ABC", 5), "ABC  ");
  // Both pads also cut: a text wider than the field keeps its first characters, and a width of
  // zero or less gives an empty text.
  EXPECT_EQ(PadLeft("ABCDEF", 4), "ABCD");
  EXPECT_EQ(PadRight("ABCDEF", 4), "ABCD");
  EXPECT_EQ(PadLeft("ABC", 0), "");
  EXPECT_EQ(PadRight("ABC", -3), "");
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(300, 'x').size(), 255u);
  EXPECT_EQ(LeftText("abc", 2), "ab");
  EXPECT_EQ(LeftText("abc", 9), "abc");
  EXPECT_EQ(LeftText("abc", -1), "");
  // The cut falls before the blank numbered count, so blanks are counted and not words. In "A  B"
  // the second blank is at index 2, which leaves "A "; in " lead" the first is at index 0, which
  // leaves nothing. With fewer blanks than count the whole text is returned.
  const std::tuple<const char*, int, const char*> words[] = {
      {"one two three", 2, "one two"}, {"one two three", 0, ""}, {"one two three", 5, "one two three"},
      {"A  B", 2, "A "},               {" lead", 1, ""},         {"", 3, ""},
  };
  for (const auto& [text, count, result] : words)
    EXPECT_EQ(FirstWords(text, static_cast<std::int16_t>(count)), result) << text << " " << count;
  EXPECT_EQ(FirstWords(std::string(255, 'w'), 1), std::string(255, 'w'));
  // The 301 characters hold one blank, so nothing is cut at a word and the limit of 255 applies.
  EXPECT_EQ(FirstWords(std::string(100, 'x') + " " + std::string(200, 'y'), 2).size(), 255u);
}

TEST(TextHelpers, DateAndTimeTexts) {
  FakeClock clock(TimeOfDay{1999, 12, 31, 23, 59, 59, 7});
  UseClock(&clock);
  EXPECT_EQ(DateString(), "12-31-99");
  EXPECT_EQ(TimeString(), "23:59:59");
  EXPECT_EQ(LogTimeString(), "23:59:59.07");
  // One second carries through day, month and year at once, while the hundredths stay 07.
  clock.Advance(1000);
  EXPECT_EQ(DateString(), "01-01-00");
  EXPECT_EQ(LogTimeString(), "00:00:00.07");
  clock.Set(TimeOfDay{2005, 1, 8, 9, 5, 3, 0});
  EXPECT_EQ(DateString(), "01-08-05");
  EXPECT_EQ(TimeString(), "09:05:03");
  // The clock is a local of this test, so it is taken out before it is destroyed.
  UseClock(nullptr);
}

class FileExistsTest : public KitTest {};

TEST_F(FileExistsTest, WildcardsCaseAndDirectories) {
  WriteFile("Node1/EXITINFO.BBS", "x");
  WriteFile("Node1/Door.Sys", "y");
  WriteFile("Node1/README", "z");
  std::filesystem::create_directories(dir_ / "Node1/Sub.Dir");
  const std::pair<const char*, bool> cases[] = {
      {"Node1/EXITINFO.*", true},   {"node1/exitinfo.bbs", true}, {"NODE1\\DOOR.SYS", true},
      {"node1/d?or.sys", true},     {"node1/*.sys", true},        {"node1/*.bb", false},
      {"node1/readme.*", true},     {"node1/read*", true},        {"node1/e*", false},
      {"node1/exitinfo.??", false}, {"node1/exitinfo.b???", true}, {"node1", true},
      {"node1/sub.dir", true},      {"node1/*.dir", true},        {"node1/missing", false},
      {"nowhere/*.*", false},
  };
  for (const auto& [name, found] : cases) EXPECT_EQ(FileExists(name), found) << name;
}

TEST_F(FileExistsTest, ALongNameIsTestedWhole) {
  // A drop-file directory near its 79 characters plus the file's own name.
  std::string dir = std::string(70, 'd');
  std::filesystem::create_directories(dir_ / dir);
  WriteFile(dir + "/DOOR.SYS", "x");
  EXPECT_TRUE(FileExists(dir + "/door.sys"));
  // A longer name whose first 79 characters name a file is another name.
  std::string name = std::string(79, 'f');
  WriteFile(name, "x");
  // Cut to 79 characters, this name would equal the file just written and be found.
  EXPECT_FALSE(FileExists(name + "g"));
}
