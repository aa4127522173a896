#include "app/find_bbs.h"

#include "tests/app/app_fixture.h"

using namespace vantrell;

namespace {

using FindTest = AppTest;

TEST_F(FindTest, ALowerCaseNameShowsEveryField) {
  BbsEntry board = Board("Night Owl BBS", "555-402-7781", "Kestrel/2", "28800");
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
  EXPECT_EQ(harness.AttrAt(13, 1), 0x07);
  EXPECT_EQ(harness.AttrAt(13, 14), 0x0F);
  EXPECT_EQ(harness.AttrAt(15, 46), 0x0F);
  EXPECT_EQ(harness.AttrAt(15, 47), 0x0A);
  EXPECT_EQ(harness.AttrAt(16, 50), 0x0C);
  EXPECT_EQ(harness.AttrAt(20, 1), 0x0F);
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{22, 1}));
}

TEST_F(FindTest, TheEarlierOfTwoEqualNamesIsShown) {
  UseList({Board("Twin", "555-111-1111"), Board("TWIN", "555-222-2222")});
  harness.CallerTypes("tWiN\r\r");
  Run(FindBbs);
  EXPECT_EQ(harness.RowText(14), "BBS Number:  555-111-1111");
}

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
    EXPECT_EQ(harness.clock().SleptMs() - slept, 1000u) << c.typed;
    EXPECT_EQ(KeysLeft(), "x") << c.typed << ": no key is awaited";
    harness.connection().input.clear();
    EXPECT_EQ(harness.RawRow(15).substr(40, 13), "Name of BBS: ");
    EXPECT_EQ(harness.RawRow(17).substr(40, 14), "Sorry, the BBS");
    EXPECT_EQ(harness.RawRow(18).substr(40, 14), "was not found.");
    EXPECT_EQ(harness.AttrAt(17, 41), 0x07);
  }
}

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
