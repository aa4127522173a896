#include "console/display_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/console_state.h"
#include "session/byte_image.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

class DisplayFileTest : public ConsoleTest {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrell-show-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    harness.LocalOnly(DisplayMode::Color);
    Session.UseExitInfo = false;
    Session.UserName = "MARGO TELLIER";
    Session.UserFirstName = "MARGO";
    Session.UserLocation = "FAIRHAVEN, MA";
    Session.BaudText = "38400 BAUD,N,8,1";
    Session.MinutesLeft = 42;
    Session.ExitPath = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  // Shows one file made of contents and gives back local row 1.
  std::string Shown(const std::string& contents) {
    WriteFile("TEST.ANS", contents);
    Local().ClearScreen();
    ShowFile("test.ans", dir_.string());
    return harness.RowText(1);
  }
  // An EXITINFO.BBS whose fields the codes show.
  void WriteExitInfo() {
    ExitInfoImage r{};
    WriteU32(r, 2, 48213);
    WritePascalText(r, 354, 50, "12 Lantern Lane");
    WritePascalText(r, 405, 50, "Suite 2");
    WritePascalText(r, 456, 50, "Fairhaven");
    WritePascalText(r, 507, 35, "Lightkeeper");
    WritePascalText(r, 628, 15, "555-201-0002");
    WritePascalText(r, 644, 15, "555-201-0001");
    WritePascalText(r, 660, 5, "21:14");
    WritePascalText(r, 666, 8, "01-07-94");
    WriteU8(r, 675, 0x84);  // bits 2 and 7
    WriteU8(r, 676, 0x01);
    WriteU32(r, 681, static_cast<std::uint32_t>(-250));
    WriteU16(r, 689, 65535);
    WriteU16(r, 691, 100);
    WriteU32(r, 693, 1422);
    WriteU32(r, 697, 214);
    WriteU32(r, 701, 31);
    WriteU32(r, 705, 58);
    WriteU32(r, 709, 2210);
    WriteU32(r, 713, 5120);
    WriteU16(r, 721, static_cast<std::uint16_t>(-12));
    WriteU16(r, 723, 24);
    WritePascalText(r, 1128, 8, "03-14-92");
    WritePascalText(r, 1137, 8, "06-02-61");
    WritePascalText(r, 1146, 8, "12-31-94");
    WriteU8(r, 1157, 3);
    WriteU16(r, 1303, 7);
    WriteFile("EXITINFO.BBS", std::string(reinterpret_cast<const char*>(r.data()), r.size()));
  }
  fs::path dir_;
};

struct CodeCase {
  const char* code;
  const char* shown;
};

TEST_F(DisplayFileTest, CodesShowTheSessionAndTheExitInfoRecord) {
  WriteExitInfo();
  Session.UseExitInfo = true;
  Session.FlagsA = "XX------";
  const CodeCase cases[] = {
      {"\x06" "A", "Margo Tellier"}, {"\x06" "B", "Fairhaven, Ma"}, {"\x06" "C", "Hidden"},
      {"\x06" "D", "555-201-0002"},  {"\x06" "E", "555-201-0001"},  {"\x06" "F", "01-07-94"},
      {"\x06" "G", "21:14"},         {"\x06" "H", "XX------"},      {"\x06" "I", ""},
      {"\x06" "L", "-250"},          {"\x06" "M", "65535"},         {"\x06" "N", "1422"},
      {"\x06" "O", "100"},           {"\x06" "P", "214"},           {"\x06" "Q", "31"},
      {"\x06" "R", "2210"},          {"\x06" "S", "58"},            {"\x06" "T", "5120"},
      {"\x06" "U", "-12"},           {"\x06" "V", "24"},            {"\x06" "W", "Margo"},
      {"\x06" "X", "YES"},           {"\x06" "Y", "YES"},           {"\x06" "Z", "NO"},
      {"\x06" "0", "NO"},            {"\x06" "1", "YES"},           {"\x06" "2", "YES"},
      {"\x06" "3", "Lightkeeper"},   {"\x06" "4", "03-14-92"},      {"\x06" "5", "06-02-61"},
      {"\x06" "6", "12-31-94"},      {"\x06" "$", "12 Lantern Lane"}, {"\x06" "%", "Suite 2"},
      {"\x06" "&", "Fairhaven"},     {"\x06" "<", "DD-Mmm-YY"},     {"\x06" "?", "N/A"},
      {"\x0b" "A", "48213"},         {"\x0b" "B", "N/A"},           {"\x0b" "F", "7"},
      {"\x0b" "I", "12:00:00"},      {"\x0b" "J", "01-08-94"},      {"\x0b" "L", "0"},
      {"\x0b" "M", "-12"},           {"\x0b" "O", "42"},            {"\x0b" "R", "38400"},
      {"\x0b" "S", "58"},            {"\x0b" "T", "5120"},          {"\x0b" "V", "24"},
      {"\x0b" "W", "MARGO"},         {"\x0b" "X", "YES"},           {"\x0b" "1", "YES"},
      {"\x0b" "2", "YES"},           {"\x0b" "g", "N/A"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(Shown(std::string("<") + c.code + ">"), std::string("<") + c.shown + ">") << c.code;
}

TEST_F(DisplayFileTest, WithoutExitInfoRecordCodesAreNotAvailable) {
  const CodeCase cases[] = {
      {"\x06" "D", "N/A"}, {"\x06" "H", "N/A"},          {"\x06" "Y", "N/A"}, {"\x0b" "A", "N/A"},
      {"\x0b" "S", "N/A"}, {"\x06" "A", "Margo Tellier"}, {"\x0b" "O", "42"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(Shown(c.code), c.shown) << c.code;
  EXPECT_FALSE(fs::exists(dir_ / "EXITINFO.BBS"));
}

TEST_F(DisplayFileTest, MessageTextsAndBrokenCodesEndWithTheLine) {
  const CodeCase cases[] = {
      {"\x0b]497 x", "***MESSAGE*** from x"},
      {"\x0b]496", "on node"},
      {"\x0b]258", "Press (RETURN) to continue:"},
      {"\x0b]123", "123"},
      {"\x0b]12", "12"},
      {"\x0b]", ""},
      {"ab\x06", "ab"},
      {"ab\x0b", "ab"},
      {"ab\x0b[", "ab"},
      {"ab\x0b[1", "ab"},
      {"a\x1b[1;3", "a"},
      {"a\x1b[1;31mb", "ab"},
      {"a\x1bz", "az"},
      {"a\x02\x03\x04\x05z", "az"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(Shown(std::string(c.code) + "\r\nnext"), c.shown) << c.code;
  // Every broken code ended with its line: the next line is whole.
  EXPECT_EQ(harness.RowText(2), "next");
}

TEST_F(DisplayFileTest, ColourCodeSetsTheCurrentColour) {
  harness.LocalOnly(DisplayMode::Mono);
  Shown("\x0b[1Fx\x0b[C4y");
  EXPECT_EQ(harness.RowText(1), "xy");
  EXPECT_EQ(harness.AttrAt(1, 1), 0x1F);
  EXPECT_EQ(harness.AttrAt(1, 2), 0xC4);
  EXPECT_EQ(Console.CurrentBackground, 4);
  EXPECT_EQ(Console.CurrentForeground, 4);
  EXPECT_EQ(Console.CurrentBlink, 1);
}

TEST_F(DisplayFileTest, LinesControlCharactersAndTheEndOfTheFile) {
  EXPECT_EQ(Shown("one\r\n\r\nthree\nfour\r\n\x1A" "five\r\n"), "one");
  EXPECT_EQ(harness.Rows(2, 5), (std::vector<std::string>{"", "three", "four", ""}));
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{5, 1}));

  EXPECT_EQ(Shown("gone\r\n\x0cstays"), "stays");

  std::uint64_t slept = harness.clock().SleptMs();
  Shown("a\x17" "b");
  EXPECT_EQ(harness.clock().SleptMs() - slept, 2000u);

  // A line far longer than 255 characters is shown whole.
  std::string colours;
  for (int i = 0; i < 60; ++i) colours += "\x1b[0;1;3" + std::to_string(i % 8) + "m" + "#";
  EXPECT_EQ(Shown(colours), std::string(60, '#'));
}

TEST_F(DisplayFileTest, CtrlAWaitsForEnterAndTheReturnTextDoesNot) {
  harness.Remote(DisplayMode::Color);
  harness.CallerTypes("xy\rz");
  EXPECT_EQ(Shown("\x0b]258 \x01" "done"), "Press (RETURN) to continue: done");
  EXPECT_EQ(harness.connection().input, "z");
  EXPECT_EQ(Shown("\x0b]258"), "Press (RETURN) to continue:");
  EXPECT_EQ(harness.connection().input, "z");
}

TEST_F(DisplayFileTest, ALongFileScrollsAboveTheStatusRows) {
  Session.StatusLineOn = true;
  std::string file;
  for (int line = 1; line <= 30; ++line) file += "line " + std::to_string(line) + "\r\n";
  Shown(file);
  EXPECT_EQ(harness.RowText(22), "line 30");
  EXPECT_EQ(harness.RowText(23), "");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 1}));
  EXPECT_EQ(harness.RowText(24).find("line"), std::string::npos);
  EXPECT_EQ(harness.RowText(25).find("line"), std::string::npos);
}

TEST_F(DisplayFileTest, AMissingFileIsReportedAndTheDoorGoesOn) {
  ShowFile("nope.ans", ".");
  EXPECT_EQ(harness.RowText(1), "ShowFile Error: missing file: ./NOPE.ANS");
  EXPECT_EQ(harness.AttrAt(1, 1), 0x01);
  EXPECT_EQ(harness.AttrAt(1, 31), 0x05);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{2, 1}));
}

TEST_F(DisplayFileTest, AMissingExitInfoEndsTheDoorWithCodeFive) {
  Session.UseExitInfo = true;
  WriteFile("TEST.ANS", "x");
  try {
    ShowFile("test.ans", dir_.string());
    FAIL() << "the door went on";
  } catch (const DoorEnding& ending) {
    EXPECT_EQ(ending.code, 5);
  }
}

}  // namespace
