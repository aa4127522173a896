/*
 * Feeds ReadConfig different contents of VANTRELL.CFG and checks what it leaves in the globals
 * BoardNumber, Session.ExitPath, MsgBase and MsgBasePath, and what it writes to the debug log.
 * Those globals outlive a single call, so the tests that loop over cases write a new file and call
 * ReadConfig again for each one.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "tests/support/kit_fixture.h"
#include "session/door_session.h"

using namespace vantrell;

class ConfigTest : public KitTest {};

TEST_F(ConfigTest, TheThreeSettingLines) {
  struct Case {
    std::string file;
    int board;
    const char* exit_path;
    const char* message_base;
  };
  // A value ends at its first semicolon and backslashes become slashes. The message base gets a
  // slash added even after one that is there, the exit path none. The board may have blanks before
  // it but not after it, and keeps its low eight bits: 261 - 256 = 5, and -1 becomes 255. Text
  // that is no number gives 0.
  const Case cases[] = {
      {Lines({"5;board", "C:\\RA\\NODE1;drop files", "C:\\RA\\MSGBASE;messages", "\"template\""}), 5,
       "C:/RA/NODE1", "C:/RA/MSGBASE/"},
      {Lines({"5 ;", "x;", "y;"}), 0, "x", "y/"},
      {Lines({"  12;", " nodes ;", "msgs/;"}), 12, " nodes ", "msgs//"},
      {Lines({"261;", ";", ";"}), 5, "", "/"},
      {Lines({"-1;", "a;b;c", "m;"}), 255, "a", "m/"},
      {Lines({"two;", "a;", "m;"}), 0, "a", "m/"},
      {Lines({";", "a;", "m;"}), 0, "a", "m/"},
      // Lines without a semicolon end at their line end.
      {Lines({"7", "drop", "base"}), 7, "drop", "base/"},
      {"7\ndrop\nbase\n", 7, "drop", "base/"},
      // The end of the file ends the reading in every case.
      {"9;", 9, "", "/"},
      {"9;\r\n/bbs", 9, "/bbs", "/"},
      {"", 0, "", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    WriteFile("VANTRELL.CFG", c.file);
    // A value none of the cases expects, so a board left over from before cannot pass for one that
    // was read.
    BoardNumber = 77;
    ReadConfig();
    EXPECT_EQ(BoardNumber, c.board);
    EXPECT_EQ(Session.ExitPath, c.exit_path);
    EXPECT_EQ(MsgBasePath, c.message_base);
  }
}

TEST_F(ConfigTest, TheDebugLogSaysWhenLineOneTurnsAnnouncementsOff) {
  struct Case {
    std::string file;
    const char* line;  // the debug log's line, "" for none
  };
  const Case cases[] = {
      {Lines({"1;", "a;", "m;"}), ""},
      {Lines({"0;", "a;", "m;"}), "VANTRELL.CFG line 1: board 0, announcements are off"},
      {Lines({"5 ;", "a;", "m;"}), "VANTRELL.CFG line 1 is not a board number: |5 |; announcements are off"},
      {"", "VANTRELL.CFG line 1 is not a board number: ||; announcements are off"},
      {"\x01\xff\x7f;garbage", "VANTRELL.CFG line 1 is not a board number: |\x01\xff\x7f|; announcements are off"},
      {Lines({"261;", "a;", "m;"}), "VANTRELL.CFG line 1: board 261 is outside 0 to 255; board 5 is used"},
  };
  Session.DebugOn = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    // Each case is compared with the whole log, so the line of the case before has to go first.
    std::filesystem::remove(dir_ / "DEBUG001.MXD");
    WriteFile("VANTRELL.CFG", c.file);
    ReadConfig();
    std::string expected = *c.line ? " % MM-DD-YY  HH:MM:SS.hh   " + std::string(c.line) + "\r\n" : "";
    EXPECT_EQ(Exists("DEBUG001.MXD") ? MaskTimes(ReadFile("DEBUG001.MXD")) : "", expected);
  }
}

// Whole up to the system's longest path, not a DOS field's width.
TEST_F(ConfigTest, TheDirectoriesAreKeptWholeUpToTheLongestPath) {
  WriteFile("vantrell.cfg", Lines({"1;", std::string(300, 'd') + ";", std::string(5000, 'm') + ";"}));
  ReadConfig();
  EXPECT_EQ(Session.ExitPath, std::string(300, 'd'));
  // The 5000 characters are cut, and the limit includes a slash if one is added.
  EXPECT_EQ(MsgBasePath.size(), kPathMax);
}

TEST_F(ConfigTest, AMissingOrUnreadableFileIsARunTimeErrorThatNamesTheFile) {
  Session.DebugOn = true;
  EXPECT_EQ(EndingOf(ReadConfig), "run-time error 2");
  WriteFile("VANTRELL.CFG", Lines({"1;", "a;", "b;"}));
  SetFileFault([](std::string_view, FileOp op) { return op == FileOp::Read ? 100 : 0; });
  EXPECT_EQ(EndingOf(ReadConfig), "run-time error 100");
  SetFileFault({});
  // The two hexadecimal words are matched only by their shape, since the test does not fix their
  // values. Both failures must stand in the one log, in the order they happened.
  std::regex lines(" % MM-DD-YY  HH:MM:SS.hh   Error : 2 \\([0-9A-F]{4}:[0-9A-F]{4}\\) on VANTRELL.CFG\r\n"
                   " % MM-DD-YY  HH:MM:SS.hh   Error : 100 \\([0-9A-F]{4}:[0-9A-F]{4}\\) on VANTRELL.CFG\r\n");
  EXPECT_TRUE(std::regex_match(MaskTimes(ReadFile("DEBUG001.MXD")), lines)) << ReadFile("DEBUG001.MXD");
}

TEST_F(ConfigTest, LineThreeNamesAJamAreaByItsBasePath) {
  struct Case {
    std::string line;
    MessageBaseSetting setting;
    const char* path;
  };
  using enum MsgBaseKind;
  // The prefix is recognised in capitals too, but only at the very start: the blank before the
  // last jam: makes it a Hudson directory. "jamecho:" sets the first flag and a + after the colon
  // the second, so "jamecho:+ads" gives true, true and the path "ads". A JAM path gets no slash at
  // its end, because it is a base path and not a directory.
  const Case cases[] = {
      {"msgbase;", {Hudson, false, false}, "msgbase/"},
      {"jam:/mystic/msgs/bbsads;", {Jam, false, false}, "/mystic/msgs/bbsads"},
      {"JAM:msgs\\bbsads;", {Jam, false, false}, "msgs/bbsads"},
      {"jamecho:/bbs/echo/ads;", {Jam, true, false}, "/bbs/echo/ads"},
      {"jam:+/bbs/new;", {Jam, false, true}, "/bbs/new"},
      {"jamecho:+ads;", {Jam, true, true}, "ads"},
      {"jam:;", {Jam, false, false}, ""},
      // Anything else is a Hudson directory, as it always was.
      {"jams/dir;", {Hudson, false, false}, "jams/dir/"},
      {" jam:/x;", {Hudson, false, false}, " jam:/x/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile("VANTRELL.CFG", Lines({"1;", ".;", c.line, "\"\""}));
    ReadConfig();
    EXPECT_EQ(MsgBase, c.setting);
    EXPECT_EQ(MsgBasePath, c.path);
  }
}
