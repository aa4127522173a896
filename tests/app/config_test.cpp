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
    BoardNumber = 77;
    ReadConfig();
    EXPECT_EQ(BoardNumber, c.board);
    EXPECT_EQ(Session.ExitPath, c.exit_path);
    EXPECT_EQ(MsgBasePath, c.message_base);
  }
}

TEST_F(ConfigTest, TheDropFileDirectoryKeepsItsFirst79Characters) {
  WriteFile("vantrell.cfg", Lines({"1;", std::string(100, 'd') + ";", std::string(300, 'm') + ";"}));
  ReadConfig();
  EXPECT_EQ(Session.ExitPath, std::string(79, 'd'));
  EXPECT_EQ(MsgBasePath.size(), 255u);
}

TEST_F(ConfigTest, AMissingOrUnreadableFileIsARunTimeError) {
  EXPECT_EQ(EndingOf(ReadConfig), "run-time error 2");
  WriteFile("VANTRELL.CFG", Lines({"1;", "a;", "b;"}));
  SetFileFault([](std::string_view, FileOp op) { return op == FileOp::Read ? 100 : 0; });
  EXPECT_EQ(EndingOf(ReadConfig), "run-time error 100");
}

TEST_F(ConfigTest, LineThreeNamesAJamAreaByItsBasePath) {
  struct Case {
    std::string line;
    MessageBaseSetting setting;
    const char* path;
  };
  using enum MsgBaseKind;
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
