/*
 * Draws the sysop's two status rows on the harness screen and checks their text, colours and
 * effect on the cursor. The fixture fills the session and builds the status texts; its tests then
 * change session or screen state, draw through DrawStatusLine or SelectStatusPage, and read rows
 * 24 and 25 back. A test that changes the names must call BuildStatusTexts again before drawing.
 * The flag pattern test stands apart and needs no screen.
 */
#include "console/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "console/door_output.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

class StatusLineTest : public ConsoleTest {
 protected:
  void SetUp() override {
    harness.Remote(DisplayMode::Color);
    Session.UserName = "JOHN DOE";
    Session.UserLocation = "SPRINGFIELD, IL";
    Session.BaudText = "2400 BAUD,N,8,1";
    Session.SecurityLevel = 100;
    Session.MinutesLeft = 7;
    Session.NodeText = "01";
    Session.ProgramName = "Vantrell";
    Session.BbsName = "THE BLUE BOARD";
    Session.SysopName = "JANE ROE";
    Session.StartDate = "01-08-94";
    Session.StartTime = "11:58:30";
    Session.StatusLineOn = true;
    // Comes last because the texts are built from the fields set above.
    BuildStatusTexts();
  }

  // One status row from column 2, as the sysop sees it.
  std::string Row(int row) { return harness.RawRow(row).substr(1); }
};

TEST_F(StatusLineTest, PageOneFillsEveryCodeInBlackOnGrey) {
  harness.screen().MoveTo(5, 9);
  DrawStatusLine();
  // Upper-case session text is shown in proper case, and the baud text is cut to its speed. The
  // pieces make 41 + 27 + 9 = 77 characters, padded to the 79 that Row returns.
  std::string row24 = "John Doe of Springfield, Il at 2400 Bps  " + std::string(27, ' ') + "[Line 01]";
  std::string row25 = "Security: 100    Time : 7 Min       [ANSI]              " + std::string(12, ' ') + "Vantrell";
  EXPECT_EQ(Row(24), row24 + std::string(79 - row24.size(), ' '));
  EXPECT_EQ(Row(25), row25 + std::string(79 - row25.size(), ' '));
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(harness.AttrAt(row, column), 0x70) << row << "," << column;
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{5, 9}));
  EXPECT_EQ(harness.Sent(), "");  // the caller never sees the status rows
}

TEST_F(StatusLineTest, PagesTwoAndThree) {
  Session.DisplayMode = DisplayMode::Mono;
  harness.clock().Set(TimeOfDay{1994, 1, 8, 13, 7, 45, 0});
  SelectStatusPage(2);
  EXPECT_EQ(harness.RowText(24), " BBS Name:   The Blue Board");
  EXPECT_EQ(harness.RowText(25), " Sysop Name: Jane Roe");

  Session.UseExitInfo = false;
  SelectStatusPage(3);
  EXPECT_EQ(harness.RowText(24), " Program started on: 01-08-94 at 11:58   Current Time : 13:07   7 Min   Left");
  EXPECT_EQ(harness.RowText(25),
            " Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ON]");

  // Exit information replaces the eight blanks per flag set with the stored strings, unpadded, so
  // an empty one leaves bare brackets.
  Session.UseExitInfo = true;
  Session.FlagsA = "X-------";
  Console.LocalDisplayOn = false;
  DrawStatusLine();
  EXPECT_EQ(harness.RowText(25), " Flags:  A:[X-------]  B:[]  C:[]  D:[]   [Snoop OFF]");

  Session.DisplayMode = DisplayMode::Ascii;
  // From offset 24: five characters of time, seven blanks, then the six that replace [ANSI], 18 in
  // all.
  SelectStatusPage(1);  // ~A is six blanks in ASCII mode
  EXPECT_EQ(Row(25).substr(24, 18), "7 Min             ");
}

TEST_F(StatusLineTest, TildesOutsideACodeBecomeQuestionMarks) {
  Session.UserName = "BOB~RX";  // ProperCase makes it Bob~rx: no code
  Session.UserLocation = "TOWN~";
  // ~S is a code and expands to the security level, 100; ~Z is none, so the result is ?Z100.
  Session.ProgramName = "~Z~S";  // the program's own text is not case-folded
  BuildStatusTexts();
  DrawStatusLine();
  EXPECT_TRUE(harness.RowText(24).starts_with(" Bob?rx of Town? at 2400 Bps  ")) << harness.RowText(24);
  EXPECT_TRUE(harness.RowText(25).ends_with("?Z100")) << harness.RowText(25);
}

TEST_F(StatusLineTest, F10ClearsTheRowsInTheLocalColourAndFreesThem) {
  DrawStatusLine();
  // Differs from the rows' own 0x70, so the check of the last cell proves the clearing used the
  // current colour.
  harness.screen().SetAttr(0x1E);
  harness.screen().MoveTo(10, 4);
  SelectStatusPage(10);
  EXPECT_FALSE(Session.StatusLineOn);
  EXPECT_EQ(harness.RowText(24), "");
  EXPECT_EQ(harness.AttrAt(25, 80), 0x1E);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{10, 4}));

  harness.screen().MoveTo(23, 1);
  DoorWriteLn(0, 7, 0, "caller text");  // no status rows to keep: the text runs on
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{24, 1}));

  // The cursor stands on row 24 here, which the status rows take back.
  SelectStatusPage(1);
  EXPECT_TRUE(Session.StatusLineOn);
  EXPECT_TRUE(harness.RowText(24).starts_with(" John Doe"));
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 1}));  // out of the status rows again
}

TEST(FlagPattern, LeastSignificantBitOnTheLeft) {
  // 0x05 sets bits 0 and 2, which mark the first and third places.
  const std::pair<int, const char*> cases[] = {
      {0, "--------"}, {255, "XXXXXXXX"}, {1, "X-------"}, {0x80, "-------X"}, {0x05, "X-X-----"}, {0x30, "----XX--"},
  };
  for (const auto& [flags, pattern] : cases) EXPECT_EQ(FlagPattern(static_cast<std::uint8_t>(flags)), pattern) << flags;
}

}  // namespace
