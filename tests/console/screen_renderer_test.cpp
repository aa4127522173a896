// The renderer core (screen pictures to terminal bytes) and its front end.
#include "console/screen_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_lifecycle.h"
#include "console/door_output.h"
#include "console/screen_front_end.h"
#include "session/code_page_437.h"
#include "platform/clock.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// Drawn cells are wrapped in these two sequences, so the cursor is not seen jumping about. A bare
// cursor move or a bell goes out without them.
constexpr char kHide[] = "\x1b[?25l";
constexpr char kShow[] = "\x1b[?25h";

// A blank screen that counts as already shown on the terminal, cursor at row 1, column 1. A
// default TerminalPicture{} counts as unknown instead and forces a full redraw.
TerminalPicture Blank() { return TerminalPicture{ScreenBuffer{}, 1, 1, 0, true}; }

TEST(ScreenRendererTest, AnUnchangedScreenProducesNothing) {
  TerminalPicture shown = Blank();
  shown.cells.WriteCells(1, 5, 0x1E, "some text");
  shown.row = 7;
  EXPECT_EQ(RenderScreen(shown, shown, true), "");
  EXPECT_EQ(RenderScreen(shown, shown, false), "");
}

TEST(ScreenRendererTest, AChangedCellIsDrawnAloneWithItsColourAndTheCursorPutBack) {
  TerminalPicture shown = Blank();
  TerminalPicture wanted = shown;
  // Only the cell changes, yet the cursor needs a move at the end, because drawing the A left it
  // in column 6 of row 3.
  wanted.cells.Set(3, 5, Cell{'A', 0x1E});
  EXPECT_EQ(RenderScreen(shown, wanted, true),
            std::string(kHide) + "\x1b[3;5H\x1b[0;93;44mA\x1b[1;1H" + kShow);
}

TEST(ScreenRendererTest, NeighbouringCellsShareTheMoveAndTheColour) {
  TerminalPicture shown = Blank();
  TerminalPicture wanted = shown;
  // WriteCells takes column then row, Set takes row then column. The c at column 12 directly
  // follows "ab", so it needs a new colour but no move; the d at column 20 needs a move but keeps
  // the colour.
  wanted.cells.WriteCells(10, 2, 0x07, "ab");
  wanted.cells.Set(2, 12, Cell{'c', 0x87});  // blinking light grey
  wanted.cells.Set(2, 20, Cell{'d', 0x87});
  wanted.row = 2;
  wanted.column = 13;
  EXPECT_EQ(RenderScreen(shown, wanted, true), std::string(kHide) +
                                                   "\x1b[2;10H\x1b[0;37;40mab\x1b[0;5;37;40mc"
                                                   "\x1b[2;20Hd\x1b[2;13H" +
                                                   kShow);
}

TEST(ScreenRendererTest, AfterTheLastColumnTheNextCellIsPositioned) {
  TerminalPicture shown = Blank();
  TerminalPicture wanted = shown;
  // Terminals differ in where the cursor stands after a character in column 80, so y gets its own
  // move to row 5 instead of relying on a wrap.
  wanted.cells.WriteCells(80, 4, 0x07, "xy");
  EXPECT_EQ(RenderScreen(shown, wanted, true),
            std::string(kHide) + "\x1b[4;80H\x1b[0;37;40mx\x1b[5;1Hy\x1b[1;1H" + kShow);
}

TEST(ScreenRendererTest, ACursorMoveAloneIsOnePositioning) {
  TerminalPicture shown = Blank();
  TerminalPicture wanted = shown;
  wanted.row = 12;
  wanted.column = 40;
  EXPECT_EQ(RenderScreen(shown, wanted, true), "\x1b[12;40H");
}

TEST(ScreenRendererTest, AnUnknownTerminalIsClearedAndDrawnWhole) {
  TerminalPicture wanted = Blank();
  wanted.cells.WriteCells(1, 1, 0x70, "Hi");
  std::string bytes = RenderScreen(TerminalPicture{}, wanted, true);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  // Attributes are reset before the clear because many terminals erase with the current
  // background. Blank cells are sent as well.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J" + std::string(kHide) + "\x1b[1;1H\x1b[0;30;47mHi\x1b[0;37;40m  ", 0), 0u);
  std::string last_row_end = std::string(78, ' ') + "\x1b[1;1H" + kShow;
  EXPECT_EQ(bytes.substr(bytes.size() - last_row_end.size()), last_row_end);
}

TEST(ScreenRendererTest, ColoursMapToSixteenColourSgr) {
  struct Case {
    std::uint8_t attr;
    std::string sgr;
  };
  // In 4Eh the background 4 is red, which SGR calls 41, and the foreground 14 is bright yellow,
  // 93. 9Eh has bit 7 set for blink, which leaves background 1, blue, as 44. Bright colours use 90
  // to 97 here, not the bold form used in the caller's echo.
  const Case cases[] = {{0x07, "\x1b[0;37;40m"}, {0x0F, "\x1b[0;97;40m"}, {0x08, "\x1b[0;90;40m"},
                        {0x4E, "\x1b[0;93;41m"}, {0x9E, "\x1b[0;5;93;44m"}, {0x61, "\x1b[0;34;43m"}};
  for (const Case& c : cases) {
    TerminalPicture shown = Blank();
    TerminalPicture wanted = shown;
    wanted.cells.Set(1, 2, Cell{'x', c.attr});
    EXPECT_EQ(RenderScreen(shown, wanted, true), std::string(kHide) + "\x1b[1;2H" + c.sgr + "x\x1b[1;1H" + kShow)
        << std::hex << int(c.attr);
  }
}

TEST(ScreenRendererTest, CodePage437GlyphsAsUtf8OrRawBytes) {
  struct Case {
    std::uint8_t c;
    std::string utf8;
    std::string raw;
  };
  // Raw output replaces control codes with a question mark, except NUL, which is a space either
  // way. The NUL cell is still drawn over a blank one, since stored cells are compared and not
  // their looks.
  const Case cases[] = {
      {0xDF, "\xE2\x96\x80", "\xDF"},  // upper half block
      {0xCD, "\xE2\x95\x90", "\xCD"},  // double horizontal
      {0xB3, "\xE2\x94\x82", "\xB3"},  // single vertical
      {0xFE, "\xE2\x96\xA0", "\xFE"},  // black square
      {0x82, "\xC3\xA9", "\x82"},      // e acute
      {0x01, "\xE2\x98\xBA", "?"},     // a control code would act on the terminal
      {0x1B, "\xE2\x86\x90", "?"},
      {0x7F, "\xE2\x8C\x82", "?"},
      {0x00, " ", " "},
      {'A', "A", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.c), c.utf8) << std::hex << int(c.c);
    TerminalPicture shown = Blank();
    TerminalPicture wanted = shown;
    wanted.cells.Set(1, 1, Cell{c.c, 0x07});
    std::string frame = std::string(kHide) + "\x1b[1;1H\x1b[0;37;40m";
    std::string tail = std::string("\x1b[1;1H") + kShow;
    EXPECT_EQ(RenderScreen(shown, wanted, true), frame + c.utf8 + tail) << std::hex << int(c.c);
    EXPECT_EQ(RenderScreen(shown, wanted, false), frame + c.raw + tail) << std::hex << int(c.c);
  }
}

TEST(ScreenRendererTest, ANewBeepRingsTheBell) {
  TerminalPicture shown = Blank();
  TerminalPicture wanted = shown;
  // Beeps are a running count, and the bell rings for the difference between the two pictures.
  wanted.beeps = 1;
  EXPECT_EQ(RenderScreen(shown, wanted, true), "\a");
}

class DrawLocalScreenTest : public ConsoleTest {};

TEST_F(DrawLocalScreenTest, OutputIsDrawnOnlyWhenTheScreenIsDrawnOut) {
  DoorWrite(0, 14, 0, "Hello");
  EXPECT_EQ(harness.terminal().drawn, "");  // never as it is written
  DrawLocalScreen();
  std::string first = harness.TakeDrawn();
  // The first drawing may hold much more than this text, so it is searched, not compared whole.
  EXPECT_NE(first.find("\x1b[0;93;40mHello"), std::string::npos);
  // The front end remembers what it last drew, so a second call with no change sends nothing.
  DrawLocalScreen();
  EXPECT_EQ(harness.TakeDrawn(), "");
  DoorWrite(0, 14, 0, "!\a");
  Delay(10);  // blocking waits draw first
  // "Hello" took columns 1 to 5, so the exclamation mark goes to column 6 and the cursor ends in
  // column 7. The bell follows after the cursor is shown again.
  EXPECT_EQ(harness.TakeDrawn(), std::string(kHide) + "\x1b[1;6H\x1b[0;93;40m!\x1b[1;7H" + kShow + "\a");
}

TEST_F(DrawLocalScreenTest, RawBytesWhenTheTerminalIsNotUtf8) {
  harness.terminal().utf8 = false;
  DrawLocalScreen();
  // Throws the first drawing away, so the exact comparison below holds just the two changed cells.
  harness.TakeDrawn();
  FastWrite(1, 1, 0x07, "\xCD\xCD");
  DrawLocalScreen();
  EXPECT_EQ(harness.TakeDrawn(), std::string(kHide) + "\x1b[1;1H\x1b[0;37;40m\xCD\xCD\x1b[1;1H" + kShow);
}

TEST_F(DrawLocalScreenTest, StopConsoleDrawsOutAndGivesTheTerminalBack) {
  DoorWrite(0, 7, 0, "bye");
  // Nothing has been drawn yet at this point, so the text can reach the terminal only through the
  // final drawing in StopConsole.
  StopConsole();
  EXPECT_NE(harness.terminal().drawn.find("bye"), std::string::npos);
  EXPECT_TRUE(harness.terminal().restored);
}

}  // namespace
