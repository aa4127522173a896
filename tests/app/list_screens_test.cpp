/*
 * Checks the list screens as drawn on the local screen and as sent to the caller. A list test
 * installs entries with UseList, queues the caller's keys, runs ListBbses and reads rows and
 * attributes back through the harness. Expected rows come from ResultRow, built from the same
 * entries, so layout and data are checked together.
 */
#include "app/list_screens.h"

#include "tests/app/app_fixture.h"

using namespace vantrell;

namespace {

// A results row as the local screen shows it.
std::string ResultRow(const BbsEntry& e) {
  // Columns count from 1 as on the screen, so column 10 is index 9; each put overwrites as many
  // blanks as its text is long, which keeps the later columns in place.
  std::string row(79, ' ');
  auto put = [&row](int column, std::string_view text) { row.replace(column - 1, text.size(), text); };
  put(10, e.Name.view());
  put(31, e.PhoneNum.view());
  put(45, e.Software.view());
  put(62, e.Speed.view());
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::vector<BbsEntry> Boards(int count) {
  std::vector<BbsEntry> boards;
  for (int i = 1; i <= count; ++i) boards.push_back(Board("Board " + std::to_string(i)));
  return boards;
}

using ListTest = AppTest;

TEST_F(ListTest, TitleHeaderAndRule) {
  ShowTitle();
  EXPECT_EQ(harness.RawRow(1).substr(0, 16), " Vantrell 2.0 - ");
  EXPECT_EQ(harness.AttrRuns(1), "1-79:1F 80-80:07");
  EXPECT_EQ(harness.RowText(2), std::string(79, '\xDF'));
  EXPECT_EQ(harness.AttrRuns(2), "1-79:09 80-80:07");
  EXPECT_EQ(harness.RowText(22), std::string(79, '\xCD'));
  EXPECT_EQ(harness.AttrRuns(22), "1-79:0F 80-80:07");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{22, 80}));
}

TEST_F(ListTest, PagesOfTwelveWithAPauseAfterEach) {
  struct Case {
    int count;
    int pages;
    int first_on_last_page;
  };
  // An empty list still shows one page and pauses, and exactly 12 entries give no second page.
  // With 25, two pages take 24 and the third begins at entry 25.
  for (Case c : {Case{0, 1, 1}, Case{12, 1, 1}, Case{13, 2, 13}, Case{25, 3, 25}}) {
    std::vector<BbsEntry> boards = Boards(c.count);
    UseList(boards);
    harness.TakeSent();
    harness.CallerTypes(std::string(static_cast<std::size_t>(c.pages), '\r') + "x");
    EXPECT_EQ(Run(ListBbses), kReturnedNormally) << c.count;
    EXPECT_EQ(KeysLeft(), "x") << c.count << " entries take one key per page";
    harness.connection().input.clear();

    EXPECT_EQ(harness.RowText(4), "         Name of BBS          Number        BBS Software     Modem Speed");
    EXPECT_EQ(harness.AttrAt(4, 10), 0x1F);
    EXPECT_EQ(harness.RowText(5), std::string(9, ' ') + std::string(63, '\xDF'));
    EXPECT_EQ(harness.AttrAt(5, 10), 0x09);
    // The last page, then its pause block.
    int row = 6;
    // Leaves row one past the last entry: 13 entries put one on page two, so row ends at 7, the
    // prompt is on 8 and its rule on 9.
    for (int slot = c.first_on_last_page; slot <= c.count; ++slot, ++row)
      EXPECT_EQ(harness.RowText(row), ResultRow(boards[slot - 1])) << c.count << " row " << row;
    EXPECT_EQ(harness.RowText(row), "") << c.count;
    EXPECT_EQ(harness.RowText(row + 1), std::string(27, ' ') + "Press <ENTER> to continue") << c.count;
    EXPECT_EQ(harness.AttrAt(row + 1, 28), 0x1F);
    EXPECT_EQ(harness.RowText(row + 2), std::string(27, ' ') + std::string(25, '\xDF')) << c.count;
    EXPECT_EQ(harness.AttrAt(row + 2, 28), 0x09);
    EXPECT_EQ(harness.RowText(row + 3), "") << c.count << ": the page area was cleared";
    // Every entry reached the caller once, in file order.
    std::string sent = harness.TakeSent();
    std::size_t at = 0;
    for (const BbsEntry& e : boards) {
      // The escape after the name keeps "Board 1" from matching "Board 10", and searching on from
      // the last hit demands list order.
      std::size_t found = sent.find(e.Name.str() + "\x1b", at);
      ASSERT_NE(found, std::string::npos) << e.Name.str();
      at = found + 1;
    }
  }
}

// The name's 20 letters fill columns 10 to 29, leaving 30 as the gap before the number at 31.
TEST_F(ListTest, ALongNameStopsShortOfTheNumber) {
  BbsEntry wide = Board("ABCDEFGHIJKLMNOPQRST", "555-555-5555", "ABCDEFGHIJKLMNO", "99999");
  UseList({wide});
  harness.CallerTypes("\r");
  Run(ListBbses);
  EXPECT_EQ(harness.RowText(6), ResultRow(wide));
  EXPECT_EQ(harness.CharAt(6, 29), 'T');
  EXPECT_EQ(harness.CharAt(6, 30), ' ');
  EXPECT_EQ(harness.AttrAt(6, 10), 0x0F);
}

}  // namespace
