// The local cell buffer, its cursor-based writing and direct screen access.
#include "console/local_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

class LocalScreenTest : public ConsoleTest {};

// B is overwritten by C after the backspace, and the carriage return puts the form feed's glyph
// over A, leaving 0Ch and C. The cursor is then in column 2, and the line feed moves it down
// without changing the column, to row 2, column 2.
TEST_F(LocalScreenTest, PutActsOnControlsAndWritesEverythingElseAsGlyphs) {
  LocalScreen& screen = harness.screen();
  screen.SetColors(14, 1);
  for (char c : std::string("AB\bC\r\x0C\n\a"))  screen.Put(static_cast<std::uint8_t>(c));
  EXPECT_EQ(harness.RawRow(1).substr(0, 3), "\x0C" "C ");
  // Background 1 in the high half and foreground 14 in the low half give 1Eh.
  EXPECT_EQ(harness.AttrAt(1, 1), 0x1E);
  EXPECT_EQ(harness.AttrAt(1, 3), 0x07);  // never written
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{2, 2}));
  EXPECT_EQ(screen.Beeps(), 1);
}

// The wrap happens as soon as column 80 is written, not at the next character. On row 25 the line
// feed scrolls instead of moving down, so Y rises to row 24 while the cursor stays in column 2.
TEST_F(LocalScreenTest, WritingColumn80WrapsAndTheBottomLineScrollsTheWholeScreen) {
  LocalScreen& screen = harness.screen();
  screen.MoveTo(1, 80);
  screen.Put('X');
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{2, 1}));
  screen.MoveTo(25, 1);
  screen.SetColors(7, 4);
  screen.Put('Y');
  screen.Put('\n');
  EXPECT_EQ(harness.CharAt(24, 1), 'Y');
  EXPECT_EQ(harness.CharAt(25, 1), ' ');
  EXPECT_EQ(harness.AttrAt(25, 1), 0x47);  // the new row in the current colour
  EXPECT_EQ(harness.RowText(1), "");       // the X left the screen at the top
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{25, 2}));
}

TEST_F(LocalScreenTest, MovesOutsideTheScreenAreIgnored) {
  LocalScreen& screen = harness.screen();
  screen.MoveTo(12, 40);
  // Each pair is one step outside rows 1 to 25 or columns 1 to 80. The whole move is dropped;
  // nothing is clamped to the edge.
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    screen.MoveTo(row, column);
    EXPECT_EQ(harness.Cursor(), (ScreenPosition{12, 40})) << row << "," << column;
  }
}

TEST_F(LocalScreenTest, BlinkIsAForegroundOf16OrMore) {
  // 23 is 7 plus the blink flag, which becomes bit 7: 80h + 07h = 87h. Background 9 is cut to 1,
  // as its fourth bit would otherwise land on that blink bit.
  harness.screen().SetColors(7 + 16, 0);
  EXPECT_EQ(harness.screen().Attr(), 0x87);
  harness.screen().SetColors(15, 9);  // bright backgrounds keep three bits
  EXPECT_EQ(harness.screen().Attr(), 0x1F);
}

TEST_F(LocalScreenTest, ClearToEndOfLineUsesTheCurrentColourAndKeepsTheCursor) {
  LocalScreen& screen = harness.screen();
  for (char c : std::string("abcdef")) screen.Put(static_cast<std::uint8_t>(c));
  screen.MoveTo(1, 3);
  screen.SetColors(0, 2);
  screen.ClearToEndOfLine();
  EXPECT_EQ(harness.RowText(1), "ab");
  EXPECT_EQ(harness.AttrAt(1, 2), 0x07);
  EXPECT_EQ(harness.AttrAt(1, 3), 0x20);
  EXPECT_EQ(harness.AttrAt(1, 80), 0x20);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{1, 3}));
}

TEST_F(LocalScreenTest, FastWriteRunsOnIntoTheNextRowWithoutMovingTheCursor) {
  // FastWrite takes the column first and then the row, while the harness checks take the row
  // first.
  FastWrite(79, 3, 0x1E, "ab");
  EXPECT_EQ(harness.CharAt(3, 79), 'a');
  EXPECT_EQ(harness.CharAt(3, 80), 'b');
  EXPECT_EQ(harness.AttrAt(3, 80), 0x1E);
  // x and y fill columns 79 and 80 of row 4, so z and the carriage return land in columns 1 and 2
  // of row 5.
  FastWrite(79, 4, 0x70, "xyz\r");
  EXPECT_EQ(harness.RawRow(5).substr(0, 2), "z\r");  // control characters stored as glyphs
  EXPECT_EQ(harness.AttrAt(5, 2), 0x70);
  FastWrite(80, 25, 0x70, "end");  // past the last cell nothing is written
  EXPECT_EQ(harness.CharAt(25, 80), 'e');
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{1, 1}));
}

TEST_F(LocalScreenTest, FastWriteTextKeepsEachCellsAttribute) {
  // Foreground 0 on background 7 gives 70h, which the text written next must leave in place.
  FillArea(1, 24, 80, 25, 0, 7);
  FastWriteText(1, 24, "Status");
  EXPECT_EQ(harness.RowText(24), "Status");
  EXPECT_EQ(harness.AttrAt(24, 1), 0x70);
  EXPECT_EQ(harness.AttrAt(24, 6), 0x70);
}

TEST_F(LocalScreenTest, FillAreaTakesARightEdgeBeyond80As80) {
  FastWrite(1, 2, 0x07, std::string(80, 'x'));
  // Unlike FastWrite, a fill stays within its rows: columns 70 to 80 are blanked and the 69 cells
  // before them survive.
  FillArea(70, 2, 200, 2, 15, 1);
  EXPECT_EQ(harness.RowText(2), std::string(69, 'x'));
  EXPECT_EQ(harness.AttrAt(2, 69), 0x07);
  EXPECT_EQ(harness.AttrAt(2, 70), 0x1F);
  EXPECT_EQ(harness.AttrAt(2, 80), 0x1F);
  EXPECT_EQ(harness.CharAt(3, 1), ' ');
  EXPECT_EQ(harness.AttrAt(3, 1), 0x07);  // nothing ran on into row 3
}

TEST_F(LocalScreenTest, CopyAreaIsSafeForOverlappingRectangles) {
  FastWrite(1, 1, 0x1E, "abcd");
  // Columns 1 to 4 go to columns 3 to 6. Copying cell by cell from the left would read columns 3
  // and 4 after they were overwritten and give "ababab".
  CopyArea(1, 1, 4, 1, 3, 1);
  EXPECT_EQ(harness.RowText(1), "ababcd");
  EXPECT_EQ(harness.AttrAt(1, 6), 0x1E);
  EXPECT_EQ(WinError, 0);
}

TEST_F(LocalScreenTest, ACopyWhoseBufferCannotBeHadIsSkippedWithWinError9) {
  FastWrite(1, 1, 0x07, "abcd");
  ScreenBuffer before = harness.screen().Cells();
  // The right edge lies left of the left edge, so the width is 1 - 4 + 1 = -2.
  CopyArea(4, 1, 1, 1, 10, 1);
  EXPECT_EQ(WinError, 9);
  EXPECT_EQ(harness.screen().Cells(), before);
  CopyArea(1, 1, 4, 1, 10, 1);  // the next good copy clears it
  EXPECT_EQ(WinError, 0);
}

TEST_F(LocalScreenTest, ScrollingRows1To23LeavesTheStatusRowsAndKeepsRow23Colours) {
  // Each row's attribute is its own number, so after the scroll a colour tells which row it came
  // from: row 1 must hold 2.
  for (int row = 1; row <= 23; ++row) FastWrite(1, row, static_cast<std::uint8_t>(row), "row " + std::to_string(row));
  FillArea(1, 24, 80, 25, 0, 7);
  FastWriteText(1, 24, "status 24");
  FastWriteText(1, 25, "status 25");
  // The vacated row keeps its old attributes here, whereas a line feed on the bottom line gives
  // the new row the current colour.
  ScrollAreaUp(1, 1, 80, 23);
  EXPECT_EQ(harness.RowText(1), "row 2");
  EXPECT_EQ(harness.AttrAt(1, 1), 2);
  EXPECT_EQ(harness.RowText(22), "row 23");
  EXPECT_EQ(harness.RowText(23), "");
  EXPECT_EQ(harness.AttrAt(23, 1), 23);  // characters blanked, colours kept
  EXPECT_EQ(harness.Rows(24, 25), (std::vector<std::string>{"status 24", "status 25"}));
  EXPECT_EQ(harness.AttrAt(24, 1), 0x70);
}

TEST_F(LocalScreenTest, DumpShowsRowsAndAttributeRuns) {
  FastWrite(1, 1, 0x1E, "Hi\x01");
  std::string dump = harness.screen().Cells().Dump(true);
  // The control byte 01h shows as a dot, so the dump stays one line per row.
  EXPECT_EQ(dump.substr(0, 8), "01|Hi.  ");
  EXPECT_NE(dump.find("  |1-3:1E 4-80:07\n"), std::string::npos);
}

}  // namespace
