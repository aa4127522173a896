/*
 * Runs the Find prompt and its detail screen as a caller would meet them, then reads back the
 * rows, the colours, the cursor and the unread keys. Each test installs a list and queues its keys
 * before Run, because the input is a fixed queue that nobody refills while the screen is up. An
 * extra key at the end of the queue shows how many the screen consumed. The cases cover a match,
 * two equal names, no match, and the area the prompt may overwrite.
 */
#include "app/find_bbs.h"

#include "tests/app/app_fixture.h"

using namespace vantrell;

namespace {

using FindTest = AppTest;

TEST_F(FindTest, ALowerCaseNameShowsEveryField) {
  BbsEntry board = Board("Night Owl BBS", "555-402-7781", "Kestrel/2", "28800");
  // One flag on and the others off puts both the green YES and the red NO on the same screen.
  board.Pay = true;
  UseList({Board("Copper Kettle"), board});
  harness.CallerTypes("night owl bbs\r" "x" "y");
  EXPECT_EQ(Run(FindBbs), kReturnedNormally);
  EXPECT_EQ(KeysLeft(), "y") << "one key leaves the detail screen";
  EXPECT_EQ(harness.Rows(13, 21), (std::vector<std::string>{
                                      "Name of BBS: Night Owl BBS              Sysop: Margo Tellier",
                                      "BBS Number:  555-402-7781",
                                      "Modem Speed: 28800                      Pay: [YES]",
                                      "Software:    Kestrel/2                  CD-ROM: [NO]",
                                      "Location:    Fairhaven, MA              Message Networks: [NO]",
                                      "",
                                      "Description of BBS",
                                      "First line",
                                      "Second line",
                                  }));
  // Labels grey, values white; YES in green, NO in red.
  EXPECT_EQ(harness.AttrRuns(13), "1-13:07 14-40:0F 41-47:07 48-80:0F");
  // Only the word is coloured: the brackets at columns 46 and 50 stay white around YES at 47 to
  // 49.
  EXPECT_EQ(harness.AttrRuns(15), "1-13:07 14-40:0F 41-45:07 46-46:0F 47-49:0A 50-80:0F");
  EXPECT_EQ(harness.AttrRuns(16), "1-13:07 14-40:0F 41-48:07 49-49:0F 50-51:0C 52-80:0F");
  EXPECT_EQ(harness.AttrRuns(20), "1-80:0F");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{22, 1}));
}

// The comparison ignores case, so both entries match and their order in the list decides.
TEST_F(FindTest, TheEarlierOfTwoEqualNamesIsShown) {
  UseList({Board("Twin", "555-111-1111"), Board("TWIN", "555-222-2222")});
  harness.CallerTypes("tWiN\r\r");
  Run(FindBbs);
  EXPECT_EQ(harness.RowText(14), "BBS Number:  555-111-1111");
}

// "night" begins a listed name but is not the whole of it, so it must fail, as must an empty
// answer and an empty list.
TEST_F(FindTest, AnyOtherNameIsNotFound) {
  struct Case {
    const char* typed;
    std::vector<BbsEntry> list;
  };
  const Case cases[] = {
      {"night\r", {Board("Night Owl")}},
      {"\r", {Board("Night Owl")}},
      {"Night Owl\r", {}},
  };
  for (const Case& c : cases) {
    UseList(c.list);
    Local().ClearScreen();
    harness.CallerTypes(std::string(c.typed) + "x");
    std::uint64_t slept = harness.clock().SleptMs();
    EXPECT_EQ(Run(FindBbs), kReturnedNormally);
    // The clock's total runs on through the loop, so the one-second pause is measured as a
    // difference.
    EXPECT_EQ(harness.clock().SleptMs() - slept, 1000u) << c.typed;
    EXPECT_EQ(KeysLeft(), "x") << c.typed << ": no key is awaited";
    // The unread "x" has to go, or it would become the first letter of the next case's name.
    harness.connection().input.clear();
    EXPECT_EQ(harness.RawRow(15).substr(40, 13), "Name of BBS: ");
    EXPECT_EQ(harness.RawRow(17).substr(40, 14), "Sorry, the BBS");
    EXPECT_EQ(harness.RawRow(18).substr(40, 14), "was not found.");
    EXPECT_EQ(harness.AttrAt(17, 41), 0x07);
  }
}

// The '#' filling shows which cells were touched: rows 15 to 18 at most, and on row 16 only
// columns 40 to 61. Those 22 cells are a bar, twenty cells of input and a bar; "abc" leaves 17
// dashes.
TEST_F(FindTest, ThePromptBlanksOnlyItsAreaOfTheMenu) {
  UseList({});
  for (int row = 14; row <= 19; ++row) FastWriteText(1, row, std::string(80, '#'));
  harness.CallerTypes("abc\r");
  Run(FindBbs);
  EXPECT_EQ(harness.RawRow(14), std::string(80, '#'));
  EXPECT_EQ(harness.RawRow(19), std::string(80, '#'));
  EXPECT_EQ(harness.RawRow(16).substr(0, 39), std::string(39, '#'));
  EXPECT_EQ(harness.RawRow(16).substr(39, 22), "\xB3" "abc" + std::string(17, '-') + "\xB3");
  EXPECT_EQ(harness.RawRow(16).substr(61), std::string(19, '#'));
  EXPECT_EQ(harness.AttrAt(16, 40), 0x07);
  EXPECT_EQ(harness.AttrAt(16, 41), 0x0F);
}

}  // namespace
