/*
 * Drives SearchBbses with scripted keys and reads the result page back from the local screen. A
 * search test installs a list, queues the field choice, the search text and an Enter for each
 * pause, then checks the names shown and the keys left over. Where the keys run out early, Run
 * returns something other than kReturnedNormally and the screen of that moment can be examined.
 * The matching rule is also tested directly.
 */
#include "app/search_bbses.h"

#include "tests/app/app_fixture.h"

using namespace vantrell;

namespace {

using SearchTest = AppTest;

// Near misses are built in: "The Night Shift" has night, but not first; 14400 and 1440 share a
// beginning; two numbers differ only in their last digit.
std::vector<BbsEntry> SearchList() {
  return {
      Board("Night Owl", "555-201-7734", "Harborlight", "14400"),
      Board("The Night Shift", "555-318-0925", "Kestrel/2", "2400"),
      Board("NIGHTJAR", "555-402-7781", "harborlight pro", "28800"),
      Board("Copper Kettle", "555-615-3309", "Oakmoss", "1440"),
      Board("Stormcellar", "555-201-7735", "Harbor", "9600"),
  };
}

// The names on the result page, from row 6 down to the first empty row.
std::vector<std::string> ResultNames(ConsoleHarness& harness) {
  std::vector<std::string> names;
  // Rows 6 to 17 are the page's 12 slots, with the name in columns 10 to 29. Without results row 6
  // is empty, so the prompt on row 7 is not taken for a name.
  for (int row = 6; row <= 17 && !harness.RowText(row).empty(); ++row) {
    std::string name = harness.RawRow(row).substr(9, 20);
    names.push_back(name.erase(name.find_last_not_of(' ') + 1));
  }
  return names;
}

TEST_F(SearchTest, EachFieldIsSearchedByItsBeginningWithoutCase) {
  struct Case {
    const char* keys;
    std::vector<std::string> found;
  };
  // Enter alone picks the name search, the keys q, x and z are passed over at the choice, and an
  // Enter before any search text does not end the entry. A number ends itself at its tenth digit,
  // without Enter. "s4400" finds nothing although 14400 contains it.
  const Case cases[] = {
      {"nnight\r", {"Night Owl", "NIGHTJAR"}},
      {"\rnight\r", {"Night Owl", "NIGHTJAR"}},
      {"N\rnight owl\r", {"Night Owl"}},
      {"s14\r", {"Night Owl", "Copper Kettle"}},
      {"s4400\r", {}},
      {"bHARBORLIGHT\r", {"Night Owl", "NIGHTJAR"}},
      {"bharbor\r", {"Night Owl", "NIGHTJAR", "Stormcellar"}},
      {"u5552017734", {"Night Owl"}},
      {"u5552017735", {"Stormcellar"}},
      {"qxzn\r\r\rcopper\r", {"Copper Kettle"}},
  };
  for (const Case& c : cases) {
    UseList(SearchList());
    Local().ClearScreen();
    harness.CallerTypes(std::string(c.keys) + "\r" + "x");
    EXPECT_EQ(Run(SearchBbses), kReturnedNormally) << c.keys;
    EXPECT_EQ(KeysLeft(), "x") << c.keys;
    harness.connection().input.clear();
    EXPECT_EQ(ResultNames(harness), c.found) << c.keys;
    // Two hits fill rows 6 and 7, leave 8 blank and put the prompt on 9.
    const int pause_row = 6 + static_cast<int>(c.found.size()) + 1;
    EXPECT_EQ(harness.RawRow(pause_row).substr(27, 25), "Press <ENTER> to continue") << c.keys;
  }
}

TEST_F(SearchTest, TheChoicePromptOverTheMenu) {
  UseList({});
  harness.CallerTypes("");
  // Column comes first here, row second. The # fill shows how far the prompt reaches: 18
  // characters and 4 blanks cover columns 40 to 61.
  FastWriteText(1, 15, std::string(80, '#'));
  // The choice is read first; the prompt is still on screen when the keys run out.
  EXPECT_NE(Run(SearchBbses), kReturnedNormally);
  EXPECT_EQ(harness.Rows(15, 18), (std::vector<std::string>{
                                      std::string(39, '#') + " Search by [N]ame," + std::string(4, ' ') +
                                          std::string(19, '#'),
                                      std::string(40, ' ') + "N[u]mber, [B]BS",
                                      std::string(40, ' ') + "Software, [S]peed?",
                                      std::string(40, ' ') + "[N/u/b/s]",
                                  }));
  EXPECT_EQ(harness.AttrAt(15, 51), 0x07);
  EXPECT_EQ(harness.AttrAt(15, 52), 0x0F);
}

// The full page pauses before it is known that nothing else matches, so a second, empty page
// follows with its own pause on row 7.
TEST_F(SearchTest, AFullPageIsFollowedByAnEmptyOneWhenNothingElseMatches) {
  std::vector<BbsEntry> list;
  for (int i = 1; i <= 12; ++i) list.push_back(Board("Match " + std::to_string(i)));
  for (int i = 1; i <= 3; ++i) list.push_back(Board("Other " + std::to_string(i)));
  UseList(list);
  harness.CallerTypes("nmatch\r" "\r" "\r" "x");
  EXPECT_EQ(Run(SearchBbses), kReturnedNormally);
  EXPECT_EQ(KeysLeft(), "x") << "two pauses";
  EXPECT_EQ(ResultNames(harness), std::vector<std::string>{});
  EXPECT_EQ(harness.RawRow(7).substr(27, 25), "Press <ENTER> to continue");
  EXPECT_EQ(harness.RowText(19), "") << "the full page's pause was cleared";
}

TEST_F(SearchTest, AFullPagePausesOnRowNineteen) {
  std::vector<BbsEntry> list;
  for (int i = 1; i <= 14; ++i) list.push_back(Board("Match " + std::to_string(i)));
  UseList(list);
  // Keys run out at the first pause, so its screen stays.
  harness.CallerTypes("nmatch\r");
  EXPECT_NE(Run(SearchBbses), kReturnedNormally);
  EXPECT_EQ(ResultNames(harness).size(), 12u);
  EXPECT_EQ(harness.RowText(18), "");
  EXPECT_EQ(harness.RawRow(19).substr(27, 25), "Press <ENTER> to continue");
  EXPECT_EQ(harness.RawRow(20).substr(27, 25), std::string(25, '\xDF'));
}

// A field shorter than the search text cannot match; one of equal length can.
TEST_F(SearchTest, MatchRule) {
  EXPECT_TRUE(FieldBeginsWith("Night Owl", "NIGHT"));
  EXPECT_TRUE(FieldBeginsWith("Night", "night"));
  EXPECT_FALSE(FieldBeginsWith("Nigh", "night"));
  EXPECT_FALSE(FieldBeginsWith("The Night", "night"));
  EXPECT_TRUE(FieldBeginsWith("\x84rger", "\x8Erg"));  // code page 437 letters fold too
}

}  // namespace
