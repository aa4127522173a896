// The output layer: exact bytes to the caller in the three display modes and
// what lands on the local screen.
#include "console/door_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_state.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// There is no default case, so a compiler that checks switches over enums can point out a mode
// added later. The "?" is for a value outside the three.
const char* ModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Ascii: return "ASCII";
    case DisplayMode::Color: return "Color";
    case DisplayMode::Mono: return "Mono";
  }
  return "?";
}

// One expectation per display mode.
struct PerMode {
  DisplayMode mode;
  std::string sent;
};

// The tests that go through several modes make a ConsoleHarness of their own in each pass, so the
// bytes sent and the screen of one mode do not count in the next.
class DoorOutputTest : public ConsoleTest {};

TEST_F(DoorOutputTest, WriteSendsAFullColourSequenceOnlyInColorMode) {
  for (const PerMode& c : {PerMode{DisplayMode::Color, "\x1b[0;0;37;40mA"}, PerMode{DisplayMode::Ascii, "A"},
                           PerMode{DisplayMode::Mono, "A"}}) {
    ConsoleHarness h;
    h.Remote(c.mode);
    DoorWrite(0, 7, 0, "A");
    DoorWrite(0, 7, 0, "B");  // the same colour again: the sequence again
    // c.sent ends in the letter A. Without that last character it is just the colour sequence, or
    // nothing outside Color, so the second write is expected as the same prefix with a B.
    std::string expected = c.sent + c.sent.substr(0, c.sent.size() - 1) + "B";
    EXPECT_EQ(h.Sent(), expected) << ModeName(c.mode);
    EXPECT_EQ(h.RowText(1), "AB") << ModeName(c.mode);
    EXPECT_EQ(h.AttrAt(1, 1), 0x07) << ModeName(c.mode);
    EXPECT_EQ(h.Cursor(), (ScreenPosition{1, 3}));
  }
}

// The first two numbers of the sequence carry brightness and blink: 0;0 for neither, 0;1 for
// bright, 1;5 for both. The colours are renumbered from DOS to ANSI order, so blue is 1 here but
// 44 in the sequence, and 14 is bright plus 33.
TEST_F(DoorOutputTest, SetColorBuildsTheSgrSequenceAndLeavesTheCurrentColour) {
  struct Case {
    std::uint8_t background, foreground, blink;
    std::string sequence;
    std::uint8_t local_attr;
  };
  // The local attribute is blink times 80 hex, plus the background times 10 hex, plus the
  // foreground. Blink 1, background 1 and foreground 14 give 80 + 10 + 0E = 9E. Background 9 loses
  // its high bit and gives 12, so it does not turn into blink.
  const Case cases[] = {
      {0, 15, 0, "\x1b[0;1;37;40m", 0x0F},
      {0, 7, 0, "\x1b[0;0;37;40m", 0x07},
      {1, 14, 1, "\x1b[1;5;33;44m", 0x9E},
      {9, 2, 0, "\x1b[0;0;32;44m", 0x12},  // a bright background maps to the dark one
      {4, 8, 0, "\x1b[0;1;30;41m", 0x48},
  };
  for (const Case& c : cases) {
    for (DisplayMode mode : {DisplayMode::Color, DisplayMode::Ascii, DisplayMode::Mono}) {
      ConsoleHarness h;
      h.Remote(mode);
      DoorSetColor(c.background, c.foreground, c.blink);
      // substr(1) leaves the ESC out of the failure message, so printing it does not change the
      // colours of the terminal.
      EXPECT_EQ(h.Sent(), mode == DisplayMode::Color ? c.sequence : "") << c.sequence.substr(1) << ModeName(mode);
      EXPECT_EQ(h.screen().Attr(), c.local_attr) << c.sequence.substr(1) << ModeName(mode);
      // Still 15 on 0, as before the call: DoorSetColor changes the caller's colour and the local
      // attribute but not the stored current colour. DoorWrite, tested next, does store it.
      EXPECT_EQ(Console.CurrentForeground, 15);
      EXPECT_EQ(Console.CurrentBackground, 0);
    }
  }
}

TEST_F(DoorOutputTest, WriteStoresItsColourAsTheCurrentColour) {
  DoorWrite(1, 14, 1, "x");
  EXPECT_EQ(Console.CurrentBackground, 1);
  EXPECT_EQ(Console.CurrentForeground, 14);
  EXPECT_EQ(Console.CurrentBlink, 1);
  EXPECT_EQ(harness.AttrAt(1, 1), 0x9E);
}

TEST_F(DoorOutputTest, ColorCodeToAnsiReadsAHexAttributeInColorModeOnly) {
  harness.Remote(DisplayMode::Color);
  // The first digit is the background and the second the foreground. A first digit of 8 or more
  // means blink, with 8 taken off: 9F is blink, background 1, foreground 15. This differs from
  // DoorSetColor, where background 9 just becomes 1.
  const std::pair<std::string, std::string> cases[] = {
      {"1E", "\x1b[0;1;33;44m"},
      {"9F", "\x1b[1;5;37;44m"},
      {"4F", "\x1b[0;1;37;41m"},
      {"07", "\x1b[0;0;37;40m"},
      {"87", "\x1b[0;5;37;40m"},  // blink starts at background 8
      {"7F", "\x1b[0;1;37;47m"},  // the last background without it
      {"1e", "\x1b[0;1;33;44m"},  // lower-case digits read the same
      {"G1", ""},                 // not a hex digit: no code
      {"1-", ""},
      {"1", ""},                  // cut off at the end of a text
      {"", ""},
  };
  for (const auto& [code, sequence] : cases) EXPECT_EQ(ColorCodeToAnsi(code), sequence) << code;
  for (DisplayMode mode : {DisplayMode::Ascii, DisplayMode::Mono}) {
    harness.Remote(mode);
    EXPECT_EQ(ColorCodeToAnsi("1E"), "") << ModeName(mode);
  }
}

TEST_F(DoorOutputTest, EmbeddedColourCodesBecomeSgrInColorModeAndVanishOtherwise) {
  struct Case {
    std::string text;
    std::string color_sent;  // after the leading SGR of the write
    std::string plain_sent;
  };
  // A code is four characters: Ctrl-K, a bracket and two hex digits. In the sixth case the inner
  // code 12 is handled first. Outside Color it vanishes, which brings the first Ctrl-K next to the
  // last bracket; the new search takes that as a code cut off by the end of the text and drops the
  // rest, leaving "a". In Color the inserted sequence stands between the two, so both stay.
  const Case cases[] = {
      {"x\x0B[4Fy", "x\x1b[0;1;37;41my", "xy"},
      {"\x0B[1Ea\x0B[07b", "\x1b[0;1;33;44ma\x1b[0;0;37;40mb", "ab"},
      {"ab\x0B[4", "ab", "ab"},         // cut off: the rest goes
      {"ab\x0B[", "ab", "ab"},
      {"a\x0B[ZZb", "ab", "ab"},         // no code: the four characters go
      {"a\x0B\x0B[12[b", "a\x0B\x1b[0;0;32;44m[b", "a"},  // searching again from the start
      {"a\x0B" "b", "a\x0B" "b", "a\x0B" "b"},             // Ctrl-K alone stays
  };
  for (const Case& c : cases) {
    for (DisplayMode mode : {DisplayMode::Color, DisplayMode::Ascii, DisplayMode::Mono}) {
      ConsoleHarness h;
      h.Remote(mode);
      DoorWrite(0, 7, 0, c.text);
      std::string expected = mode == DisplayMode::Color ? "\x1b[0;0;37;40m" + c.color_sent : c.plain_sent;
      EXPECT_EQ(h.Sent(), expected) << ModeName(mode);
    }
  }
}

TEST_F(DoorOutputTest, AnEmbeddedCodeColoursTheLocalScreenInColorMode) {
  harness.Remote(DisplayMode::Color);
  DoorWrite(0, 7, 0, "x\x0B[4Fy");
  EXPECT_EQ(harness.RowText(1), "xy");
  EXPECT_EQ(harness.AttrAt(1, 1), 0x07);
  // The code recolours just the text behind it: x keeps the 07 of the write and y gets 4F.
  EXPECT_EQ(harness.AttrAt(1, 2), 0x4F);
  EXPECT_EQ(Console.CurrentForeground, 7);  // the current colour stays the write's
}

TEST_F(DoorOutputTest, TextsAreCutAt255Characters) {
  harness.Remote(DisplayMode::Ascii);
  // 254 characters plus CR and LF make 256, one more than fits.
  DoorWriteLn(0, 7, 0, std::string(254, 'x'));  // the LF is lost
  EXPECT_EQ(harness.TakeSent(), std::string(254, 'x') + "\r");
  DoorWrite(0, 7, 0, std::string(300, 'y'));
  EXPECT_EQ(harness.TakeSent(), std::string(255, 'y'));
  harness.Remote(DisplayMode::Color);
  // The text itself is 254 characters and would fit. With the code expanded to its 12-character
  // sequence it is 262, so five characters of the sequence are left after the 250 z's. The leading
  // colour sequence of the write is outside the limit.
  DoorWrite(0, 7, 0, std::string(250, 'z') + "\x0B[1E");  // the expansion is cut too
  EXPECT_EQ(harness.TakeSent(), "\x1b[0;0;37;40m" + std::string(250, 'z') + "\x1b[0;1");
}

TEST_F(DoorOutputTest, WriteTextAppendsCrLfOnlyForTheEndingCrLf) {
  harness.Remote(DisplayMode::Ascii);
  // The ending is compared whole and by case: "crlf" and "CrLfXY" add nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"CrLf", "a\r\n"}, {"NoCrLf", "a"}, {"crlf", "a"}, {"", "a"}, {"CrLfXY", "a"}};
  for (const auto& [ending, sent] : cases) {
    DoorWriteText("a", ending, 0, 7, 0);
    EXPECT_EQ(harness.TakeSent(), sent) << ending;
  }
}

TEST_F(DoorOutputTest, WriteLnScrollsTheTextAreaWhenTheStatusLineIsOn) {
  Session.StatusLineOn = true;
  Console.LastMinuteMark = 12 * 60;  // no minute tick, so the watch redraws no status rows
  // FastWrite takes the column before the row, while MoveTo, AttrAt and ScreenPosition take the
  // row first. This is column 1 of row 24.
  FastWrite(1, 24, 0x70, "status");
  harness.screen().MoveTo(23, 1);
  // Ending the line on row 23 would put the cursor on the first status row. Instead rows 1 to 23
  // move up, the text ends on row 22 and the cursor returns to row 23.
  DoorWriteLn(0, 7, 0, "last");
  EXPECT_EQ(harness.Rows(22, 24), (std::vector<std::string>{"last", "", "status"}));
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 1}));
}

TEST_F(DoorOutputTest, WriteLnWithoutStatusLineScrollsTheWholeScreenAtTheBottom) {
  FastWrite(1, 1, 0x07, "top");
  harness.screen().MoveTo(25, 1);
  // With no status line the text area reaches down to row 25, so the whole screen moves up by one
  // and the text on row 1 is lost.
  DoorWriteLn(0, 7, 0, "last");
  EXPECT_EQ(harness.RowText(24), "last");
  EXPECT_EQ(harness.RowText(1), "");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{25, 1}));
}

TEST_F(DoorOutputTest, GotoXYPositionsInColorAndMonoOnly) {
  struct Case {
    DisplayMode mode;
    int row, column;
    std::string sent;
    ScreenPosition cursor;
  };
  // In Color the current colour, 15 on 0 at the start, is sent ahead of the position. A row above
  // 25 or a column above 80 sends nothing at all, not even that colour. Where nothing is sent, the
  // local cursor stays at 3,3 too, so both sides still agree.
  const Case cases[] = {
      {DisplayMode::Mono, 5, 10, "\x1b[5;10H", {5, 10}},
      {DisplayMode::Color, 5, 10, "\x1b[0;1;37;40m\x1b[5;10H", {5, 10}},
      {DisplayMode::Color, 25, 80, "\x1b[0;1;37;40m\x1b[25;80H", {25, 80}},
      {DisplayMode::Ascii, 5, 10, "", {3, 3}},
      {DisplayMode::Color, 26, 1, "", {3, 3}},
      {DisplayMode::Color, 1, 81, "", {3, 3}},
      {DisplayMode::Mono, 26, 1, "", {3, 3}},
  };
  for (const Case& c : cases) {
    ConsoleHarness h;
    h.Remote(c.mode);
    h.screen().MoveTo(3, 3);
    DoorGotoXY(c.row, c.column);
    EXPECT_EQ(h.Sent(), c.sent) << ModeName(c.mode) << " " << c.row << "," << c.column;
    EXPECT_EQ(h.Cursor(), c.cursor) << ModeName(c.mode) << " " << c.row << "," << c.column;
  }
}

// A screen with text in the text area, the status rows and the cursor inside.
void FillScreen(ConsoleHarness& h) {
  // The attributes 1E and 70 differ from the 07 of a cleared cell, so a test can tell cleared
  // cells from kept ones by colour as well as by text.
  FastWrite(1, 1, 0x1E, "first");
  FastWrite(1, 23, 0x1E, "row 23");
  FastWrite(1, 24, 0x70, "status 24");
  FastWrite(1, 25, 0x70, "status 25");
  h.screen().MoveTo(10, 10);
}

TEST_F(DoorOutputTest, ClearScreenWithoutStatusLineInEachMode) {
  // A Color caller gets the current colour before the erase. An Ascii caller gets a form feed,
  // since no escape sequences are sent in that mode.
  for (const PerMode& c : {PerMode{DisplayMode::Color, "\x1b[0;1;37;40m\x1b[2J"}, PerMode{DisplayMode::Mono, "\x1b[2J"},
                           PerMode{DisplayMode::Ascii, "\x0C"}}) {
    ConsoleHarness h;
    h.Remote(c.mode);
    FillScreen(h);
    DoorClearScreen();
    EXPECT_EQ(h.Sent(), c.sent) << ModeName(c.mode);
    EXPECT_EQ(h.Rows(1, 25), std::vector<std::string>(25, "")) << ModeName(c.mode);
    EXPECT_EQ(h.Cursor(), (ScreenPosition{1, 1}));
  }
}

TEST_F(DoorOutputTest, ClearScreenWithStatusLineSendsAFormFeedAndKeepsRows24And25) {
  for (DisplayMode mode : {DisplayMode::Color, DisplayMode::Mono, DisplayMode::Ascii}) {
    ConsoleHarness h;
    h.Remote(mode);
    Session.StatusLineOn = true;
    FillScreen(h);
    DoorClearScreen();
    // With the status line on, the form feed replaces the erase sequence in all three modes, and
    // no colour goes ahead of it.
    EXPECT_EQ(h.Sent(), "\x0C") << ModeName(mode);
    EXPECT_EQ(h.Rows(1, 23), std::vector<std::string>(23, "")) << ModeName(mode);
    // The first and the last cell of the text area: the clearing covers rows 1 to 23 in full width
    // and stops before row 24.
    EXPECT_EQ(h.AttrAt(1, 1), 0x07);
    EXPECT_EQ(h.AttrAt(23, 80), 0x07);
    EXPECT_EQ(h.Rows(24, 25), (std::vector<std::string>{"status 24", "status 25"}));
    EXPECT_EQ(h.AttrAt(24, 1), 0x70);
    EXPECT_EQ(h.Cursor(), (ScreenPosition{1, 1}));
  }
}

TEST_F(DoorOutputTest, ClearScreenInLocalModeSendsNothing) {
  // Clearing works differently with and without the status line, so both ways are tried for bytes
  // sent by mistake.
  for (bool status : {false, true}) {
    ConsoleHarness h;
    h.LocalOnly(DisplayMode::Ascii);
    Session.StatusLineOn = status;
    FillScreen(h);
    DoorClearScreen();
    EXPECT_EQ(h.Sent(), "");
    EXPECT_EQ(h.RowText(1), "");
  }
}

TEST_F(DoorOutputTest, NewLineSendsCrAndLfAsSingleCharacters) {
  harness.Remote(DisplayMode::Color);
  harness.screen().MoveTo(4, 9);
  DoorNewLine();
  // No colour sequence goes along, even in Color mode.
  EXPECT_EQ(harness.Sent(), "\r\n");
  EXPECT_EQ(harness.connection().send_char_calls, 2);
  EXPECT_EQ(harness.connection().send_block_calls, 0);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{5, 1}));

  Console.LocalDisplayOn = false;  // the sysop switched the local screen off
  DoorNewLine();
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{5, 1}));
  // The caller has now had two line ends, while the local cursor moved for the first one alone:
  // switching the local screen off does not touch what is sent.
  EXPECT_EQ(harness.Sent(), "\r\n\r\n");
}

TEST_F(DoorOutputTest, NewLineScrollsTheTextAreaWhenTheStatusLineIsOn) {
  Session.StatusLineOn = true;
  harness.screen().MoveTo(23, 5);
  // From row 23 the line feed would enter the status rows, so the text area scrolls and the cursor
  // is put back on row 23, in column 1.
  DoorNewLine();
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 1}));
}

TEST_F(DoorOutputTest, EraseCharSendsBackspaceCharacterBackspace) {
  harness.Remote(DisplayMode::Ascii);
  DoorWrite(0, 7, 0, "ab");
  harness.TakeSent();
  DoorEraseChar(' ');
  // The first backspace goes back over the b, the blank overwrites it and the second backspace
  // returns to its place, so the cursor ends in column 2.
  EXPECT_EQ(harness.Sent(), "\b \b");
  EXPECT_EQ(harness.connection().send_char_calls, 3);
  EXPECT_EQ(harness.RowText(1), "a");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{1, 2}));
}

TEST_F(DoorOutputTest, EraseCharReachesTheLocalScreenEvenWhenItIsSwitchedOff) {
  DoorWrite(0, 7, 0, "ab");
  Console.LocalDisplayOn = false;
  // Unlike DoorNewLine and DoorSendRaw, this call does not look at LocalDisplayOn, so the b
  // disappears from the screen here as well.
  DoorEraseChar(' ');
  EXPECT_EQ(harness.Sent(), "");
  EXPECT_EQ(harness.RowText(1), "a");
}

TEST_F(DoorOutputTest, SendRawOffersTheRestUntilAnOfferIsTakenWhole) {
  harness.Remote(DisplayMode::Ascii);
  // The port takes at most three characters an offer, so seven go out as 3, 3 and 1. The offer
  // comes before the check for a rest, which is why an empty text still makes one call.
  harness.connection().block_limit = 3;
  DoorSendRaw("abcdefg");
  EXPECT_EQ(harness.Sent(), "abcdefg");
  EXPECT_EQ(harness.connection().send_block_calls, 3);
  DoorSendRaw("");
  EXPECT_EQ(harness.connection().send_block_calls, 4);  // one offer of nothing
}

TEST_F(DoorOutputTest, SendRawCarriesOutSequencesLocallyAndDropsAnUnfinishedOne) {
  harness.Remote(DisplayMode::Mono);
  // The local screen obeys the sequences: b lands at row 5, column 10, and Y next to it in bright
  // yellow, attribute 0E. The caller gets the same bytes untouched.
  DoorSendRaw("a\x1b[5;10Hb\x1b[1;33mY");
  EXPECT_EQ(harness.CharAt(1, 1), 'a');
  EXPECT_EQ(harness.CharAt(5, 10), 'b');
  EXPECT_EQ(harness.CharAt(5, 11), 'Y');
  EXPECT_EQ(harness.AttrAt(5, 11), 0x0E);
  DoorSendRaw("x\x1b[12");
  DoorSendRaw("H");  // the sequence does not carry over: H is text
  // substr(9) starts at column 10. The unfinished sequence left nothing behind locally, so x and H
  // stand side by side.
  EXPECT_EQ(harness.RowText(5).substr(9), "bYxH");
  EXPECT_EQ(harness.Sent(), "a\x1b[5;10Hb\x1b[1;33mYx\x1b[12H");  // the caller gets it all
}

TEST_F(DoorOutputTest, ArbitraryBytesKeepTheLocalCursorOnTheScreen) {
  // A fixed seed gives the same texts in each run, so a failing round number can be tried again.
  std::uint32_t seed = 12345;
  // Mostly characters that form escape sequences, to reach the cursor movements often. The NUL is
  // added separately because it would end the string literal.
  const std::string alphabet = std::string("\x1b[;0123456789ABCDfHJKmus\r\n\b\a\x0Bx") + '\0' + "\xFF";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 64; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The upper bits are used because the low bits of this kind of generator repeat after a
      // short period.
      text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    DoorWrite(0, 7, 0, text);
    ScreenPosition at = harness.Cursor();
    ASSERT_TRUE(at.row >= 1 && at.row <= 25 && at.column >= 1 && at.column <= 80) << round;
  }
}

TEST_F(DoorOutputTest, SendRawSkipsTheLocalScreenWhenItIsSwitchedOff) {
  harness.Remote(DisplayMode::Ascii);
  Console.LocalDisplayOn = false;
  DoorSendRaw("hidden");
  EXPECT_EQ(harness.Sent(), "hidden");
  EXPECT_EQ(harness.RowText(1), "");
}

TEST_F(DoorOutputTest, LocalModeSendsNothingToThePort) {
  harness.LocalOnly(DisplayMode::Color);
  DoorWrite(0, 7, 0, "a");
  DoorWriteLn(1, 14, 0, "b");
  DoorNewLine();
  DoorEraseChar(' ');
  DoorGotoXY(5, 5);
  // Clears away the earlier output, so row 1 holds nothing but the c of the raw send.
  DoorClearScreen();
  DoorSendRaw("c");
  EXPECT_EQ(harness.Sent(), "");
  // The calls are counted as well as the bytes, because an offer of nothing would leave Sent empty
  // and still touch the port.
  EXPECT_EQ(harness.connection().send_block_calls + harness.connection().send_char_calls, 0);
  EXPECT_EQ(harness.RowText(1), "c");
}

TEST_F(DoorOutputTest, LocalWriteShowsTextLocallyAndOnlyTheColourReachesAColorCaller) {
  for (const PerMode& c : {PerMode{DisplayMode::Color, "\x1b[0;1;33;40m"}, PerMode{DisplayMode::Ascii, ""},
                           PerMode{DisplayMode::Mono, ""}}) {
    ConsoleHarness h;
    h.Remote(c.mode);
    // The position sequence inside the text is carried out on the local screen and not passed on:
    // "there" starts at row 3, column 1, while a Color caller sees no more than the leading
    // colour.
    DoorLocalWrite(0, 14, 0, "hi\x1b[3;1Hthere");
    EXPECT_EQ(h.Sent(), c.sent) << ModeName(c.mode);
    EXPECT_EQ(h.RowText(1), "hi");
    EXPECT_EQ(h.RowText(3), "there");
    EXPECT_EQ(h.AttrAt(3, 1), 0x0E);
    EXPECT_EQ(Console.CurrentForeground, 15);  // the current colour stays
  }
}

TEST_F(DoorOutputTest, LocalWriteLnEndsTheLineAndScrollsTheTextArea) {
  DoorLocalWriteLn(0, 7, 0, "one");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{2, 1}));
  Session.StatusLineOn = true;
  harness.screen().MoveTo(23, 1);
  DoorLocalWriteLn(0, 7, 0, "two");
  EXPECT_EQ(harness.Rows(22, 23), (std::vector<std::string>{"two", ""}));
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 1}));
  // With the local screen off there is nowhere for the text to go, so row 23 stays blank.
  Console.LocalDisplayOn = false;
  DoorLocalWriteLn(0, 7, 0, "three");
  EXPECT_EQ(harness.RowText(23), "");
}

TEST_F(DoorOutputTest, ScrollTextAreaActsOnlyBelowRow23) {
  FastWrite(1, 2, 0x1E, "second");
  FastWrite(1, 23, 0x1E, "row 23");
  FastWrite(1, 24, 0x70, "status");
  harness.screen().MoveTo(23, 7);
  // Row 23 still belongs to the text area, so nothing moves.
  ScrollTextArea();
  EXPECT_EQ(harness.RowText(2), "second");
  harness.screen().MoveTo(25, 7);
  // From row 25 the area still moves up by a single row: row 2 goes to row 1 and row 23 to row 22.
  // The new blank row has the attribute 1E that row 23 had before, the status row stays, and the
  // cursor goes to row 23 in its old column 7.
  ScrollTextArea();
  EXPECT_EQ(harness.Rows(1, 1), (std::vector<std::string>{"second"}));
  EXPECT_EQ(harness.Rows(22, 24), (std::vector<std::string>{"row 23", "", "status"}));
  EXPECT_EQ(harness.AttrAt(23, 1), 0x1E);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{23, 7}));
}

}  // namespace
