// Display files: lines, waits, scrolling and the missing files. The codes'
// cases are scripts (scripts/display_file.script).
#include "console/display_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "session/door_exit.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

class DisplayFileTest : public ConsoleTest {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // directory. It is emptied first in case an earlier run stopped before its TearDown.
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
    // Binary mode keeps CR, LF and the control bytes exactly as given. The temporary stream closes
    // at the end of the statement, so the file is complete before ShowFile reads it.
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  // Shows one file made of contents and gives back local row 1.
  std::string Shown(const std::string& contents) {
    // Stored in capitals but asked for in lower case: where file names are case-sensitive, it is
    // found because ShowFile looks for the upper-case name.
    WriteFile("TEST.ANS", contents);
    Local().ClearScreen();
    ShowFile("test.ans", dir_.string());
    return harness.RowText(1);
  }
  fs::path dir_;
};

struct CodeCase {
  const char* code;
  const char* shown;
};

TEST_F(DisplayFileTest, WithoutExitInfoRecordCodesAreNotAvailable) {
  // The literals are split after the control byte because a hex escape takes in every hex digit
  // that follows: an A or D written directly behind it would become part of the number.
  const CodeCase cases[] = {
      {"\x06" "D", "N/A"}, {"\x06" "H", "N/A"},          {"\x06" "Y", "N/A"}, {"\x0b" "A", "N/A"},
      {"\x0b" "S", "N/A"}, {"\x06" "A", "Margo Tellier"}, {"\x0b" "O", "42"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(Shown(c.code), c.shown) << c.code;
  EXPECT_FALSE(fs::exists(dir_ / "EXITINFO.BBS"));
}

TEST_F(DisplayFileTest, LinesControlCharactersAndTheEndOfTheFile) {
  // The 1A byte ends the file, so "five" is not shown. Four lines were ended before it, the third
  // by a bare LF, which leaves the cursor at row 5, column 1.
  EXPECT_EQ(Shown("one\r\n\r\nthree\nfour\r\n\x1A" "five\r\n"), "one");
  EXPECT_EQ(harness.Rows(2, 5), (std::vector<std::string>{"", "three", "four", ""}));
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{5, 1}));

  // The form feed clears the screen and homes the cursor; without that, "stays" would be on row 2.
  EXPECT_EQ(Shown("gone\r\n\x0cstays"), "stays");

  std::uint64_t slept = harness.clock().SleptMs();
  Shown("a\x17" "b");
  EXPECT_EQ(harness.clock().SleptMs() - slept, 2000u);

  // A line far longer than 255 characters is shown whole.
  std::string colours;
  // Each piece is ten characters, nine of them the colour sequence, so the line is 600 characters
  // long but fills 60 cells.
  for (int i = 0; i < 60; ++i) colours += "\x1b[0;1;3" + std::to_string(i % 8) + "m" + "#";
  EXPECT_EQ(Shown(colours), std::string(60, '#'));
}

TEST_F(DisplayFileTest, CtrlAWaitsForEnterAndTheReturnTextDoesNot) {
  harness.Remote(DisplayMode::Color);
  harness.CallerTypes("xy\rz");
  // The wait takes x and y without ending, ends at the CR and leaves z unread. The second text has
  // no Ctrl-A behind it, so z is still there afterwards.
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
  // The words before the path are 30 characters long, so column 31 is the first character of the
  // path, which has a colour of its own.
  EXPECT_EQ(harness.AttrAt(1, 31), 0x05);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{2, 1}));
}

TEST_F(DisplayFileTest, AMissingExitInfoEndsTheDoorWithCodeFive) {
  Session.UseExitInfo = true;
  // The display file exists, so the missing file that ends the door can only be the exit info.
  WriteFile("TEST.ANS", "x");
  try {
    ShowFile("test.ans", dir_.string());
    FAIL() << "the door went on";
  } catch (const DoorEnding& ending) {
    EXPECT_EQ(ending.code, 5);
  }
}

}  // namespace
