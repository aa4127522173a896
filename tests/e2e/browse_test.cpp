// The caller browses the list through the real door: List page by page, Find
// by the whole name, Search by each field. The caller's screen is rebuilt from
// the bytes received and read back by row and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/caller_screen.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"

namespace e2e {
namespace {

// Fourteen boards: a list of two pages.
const std::vector<Board> kBoards = {
    {"The Night Owl", "555-201-4417", "14400", "Kestrel/2", "Salem, MA", "Ivo Prentiss", "NYY",
     "Two CD-ROMs online", "Chat every Friday"},
    {"Copper Kettle", "555-318-0925", "9600", "Brassworks", "Bisbee, AZ", "Dell Ashgrove"},
    {"Over The Top", "555-402-7781", "28800", "Oakmoss", "Duluth, MN", "Ruth Calloway"},
    {"THE ATTIC", "555-615-3309", "16800", "kestrel/2", "Savannah, GA", "Buck Weatherly"},
    {"Stormcellar", "555-731-8842", "14400", "Tallyho BBS", "Norman, OK", "Anya Kowalczyk"},
    {"Pixel Forge", "555-212-6650", "28800", "Harborlight", "Troy, NY", "Tam Orwell", "YYY"},
    {"Ravenwood", "555-503-1174", "2400", "Lanternfish", "Eugene, OR", "Jo Ellery"},
    {"Salt Flat Express", "555-801-2298", "33600", "Harborlight", "Wendover, UT", "Walt Pemberton"},
    {"Quiet Library", "555-313-4060", "9600", "Oakmoss", "Ann Arbor, MI", "Rico Almendra"},
    {"Dune Buggy BBS", "555-760-9932", "21440", "Tallyho BBS", "Palm Springs, CA", "Hilde Sorensen"},
    {"Greenhouse Online", "555-414-5523", "19200", "Brassworks", "Madison, WI", "Sal Benedetto"},
    {"Midnight Diner", "555-212-0088", "14400", "Lanternfish", "Newark, NJ", "Ada Lindqvist"},
    {"Tin Can Telegraph", "555-907-3345", "2400", "Kestrel/2", "Nome, AK", "Gil Marchetti"},
    {"Starboard Light", "555-843-6617", "1440", "Harborlight", "Charleston, SC", "Margo Tellier"},
};

// A row of the results table: name, number, software and speed in their columns.
std::string TableRow(const Board& board) {
  std::string row(80, ' ');
  row.replace(9, board.name.size(), board.name);
  row.replace(30, board.number.size(), board.number);
  row.replace(44, board.software.size(), board.software);
  row.replace(61, board.speed.size(), board.speed);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

constexpr std::string_view kPause = "Press <ENTER> to continue";

// Rows first.. of the screen hold exactly these boards, then one blank row
// and the pause prompt in column 28.
void ExpectPage(const CallerScreen& screen, const std::vector<const Board*>& boards) {
  int row = 6;
  for (const Board* board : boards) EXPECT_EQ(screen.Row(row++), TableRow(*board)) << screen.Dump();
  EXPECT_EQ(screen.Row(row++), "") << screen.Dump();
  EXPECT_EQ(screen.Row(row), std::string(27, ' ') + std::string(kPause)) << screen.Dump();
  EXPECT_EQ(screen.Row(4), "         Name of BBS          Number        BBS Software     Modem Speed");
}

class Browse : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    node.Write("VANTRELL.DAT", BoardListFile(kBoards));
  }
  // Quits from the menu; the door must end normally and change no file.
  void Quit(DoorProcess& door) {
    ASSERT_TRUE(door.WaitFor(kMenuShown));
    door.Send("Q");
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile(kBoards));
    EXPECT_FALSE(node.Exists("Vant01.ERR"));
  }
  NodeDirectory node;
};

TEST_F(Browse, ListShowsTwelveBoardsAPageInFileOrder) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("l");
  ASSERT_TRUE(door.WaitFor(kPause));
  std::vector<const Board*> first, second;
  for (std::size_t i = 0; i < kBoards.size(); ++i) (i < 12 ? first : second).push_back(&kBoards[i]);
  ExpectPage(ScreenOf(door.Received()), first);
  door.Send("x");  // any key goes on
  ASSERT_TRUE(door.WaitFor(kPause));
  CallerScreen screen = ScreenOf(door.Received());
  ExpectPage(screen, second);
  for (int row = 11; row <= 20; ++row) EXPECT_EQ(screen.Row(row), "") << "row " << row << "\n" << screen.Dump();
  door.Send("\r");
  Quit(door);
}

TEST_F(Browse, FindShowsEveryFieldOfTheWholeNameInAnyCase) {
  DoorProcess door(node, CallerOptions(node, CallerLine::Pty));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("F");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("the night owl\r");
  ASSERT_TRUE(door.WaitFor("Chat every Friday"));
  door.WaitQuiet(200ms);
  CallerScreen screen = ScreenOf(door.Received());
  EXPECT_EQ(screen.Text(13, 1, 26), "Name of BBS: The Night Owl") << screen.Dump();
  EXPECT_EQ(screen.Text(14, 1, 25), "BBS Number:  555-201-4417") << screen.Dump();
  EXPECT_EQ(screen.Text(15, 1, 18), "Modem Speed: 14400") << screen.Dump();
  EXPECT_EQ(screen.Text(16, 1, 22), "Software:    Kestrel/2") << screen.Dump();
  EXPECT_EQ(screen.Text(17, 1, 22), "Location:    Salem, MA") << screen.Dump();
  EXPECT_EQ(screen.Text(13, 41, 19), "Sysop: Ivo Prentiss") << screen.Dump();
  EXPECT_EQ(screen.Text(15, 41, 9), "Pay: [NO]") << screen.Dump();
  EXPECT_EQ(screen.Text(16, 41, 13), "CD-ROM: [YES]") << screen.Dump();
  EXPECT_EQ(screen.Text(17, 41, 23), "Message Networks: [YES]") << screen.Dump();
  EXPECT_EQ(screen.Text(19, 1, 18), "Description of BBS") << screen.Dump();
  EXPECT_EQ(screen.Text(20, 1, 18), "Two CD-ROMs online") << screen.Dump();
  EXPECT_EQ(screen.Text(21, 1, 17), "Chat every Friday") << screen.Dump();
  door.Send(" ");
  Quit(door);
}

// The title the door draws below the display-mode question, wherever the
// question left the cursor, is the title Find draws on a cleared screen.
TEST_F(Browse, TheTitleBelowTheQuestionIsTheTitleFindDraws) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  const std::string start = door.Received();
  // The menu begins with the form feed that clears the title away.
  const std::size_t menu = start.find('\f', start.find("Select: "));
  ASSERT_NE(menu, std::string::npos);
  CallerScreen title = ScreenOf(std::string_view(start).substr(0, menu));
  door.Send("F");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("The Night Owl\r");
  ASSERT_TRUE(door.WaitFor("Chat every Friday"));
  door.WaitQuiet(200ms);
  CallerScreen detail = ScreenOf(door.Received());
  int top = 1;
  while (top <= 25 && title.Row(top) != detail.Row(1)) ++top;
  ASSERT_LE(top + 11, 25) << title.Dump();
  EXPECT_GT(top, 1) << "the title is drawn below the question\n" << title.Dump();
  for (int row = 1; row <= 12; ++row)
    EXPECT_EQ(title.Row(top + row - 1), detail.Row(row)) << "title row " << row << "\n"
                                                         << title.Dump() << detail.Dump();
  door.Send(" ");
  Quit(door);
}

TEST_F(Browse, FindOfAPartOfTheNameIsNotFoundAndReturnsByItself) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("f");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("The Night\r");
  ASSERT_TRUE(door.WaitFor("was not found."));
  CallerScreen screen = ScreenOf(door.Received());
  EXPECT_EQ(screen.Text(17, 41, 14), "Sorry, the BBS") << screen.Dump();
  EXPECT_EQ(screen.Text(18, 41, 14), "was not found.") << screen.Dump();
  Quit(door);  // the menu comes back after a second, without a key
}

struct SearchCase {
  const char* field;
  char key;            // the choice at "[N/u/b/s] "
  const char* prompt;  // the prompt of the search text
  const char* typed;   // what the caller types for it
  std::vector<int> found;  // the boards found, 0-based
};

void PrintTo(const SearchCase& search, std::ostream* out) { *out << search.field; }

class Search : public Browse, public ::testing::WithParamInterface<SearchCase> {};

const SearchCase kSearches[] = {
    // A word later in a name does not match; case does not count.
    {"Name", 'n', "Name of BBS: ", "the\r", {0, 3}},
    // Enter at the choice searches by name too.
    {"NameByEnter", '\r', "Name of BBS: ", "s\r", {4, 7, 13}},
    // The phone field takes ten digits and ends by itself.
    {"Number", 'u', "Number of BBS: ", "5552126650", {5}},
    {"Software", 'b', "BBS Software: ", "KESTREL\r", {0, 3, 12}},
    // A prefix of the speed text: 1440 and 14400 match, 21440 does not.
    {"Speed", 's', "Modem Speed: ", "144\r", {0, 4, 11, 13}},
};

INSTANTIATE_TEST_SUITE_P(Fields, Search, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.field); });

TEST_P(Search, ListsTheBoardsWhoseFieldBeginsWithTheText) {
  const SearchCase& search = GetParam();
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("S");
  ASSERT_TRUE(door.WaitFor("[N/u/b/s] "));
  door.Send(std::string(1, search.key));
  ASSERT_TRUE(door.WaitFor(search.prompt));
  door.Send(search.typed);
  ASSERT_TRUE(door.WaitFor(kPause));
  std::vector<const Board*> found;
  for (int i : search.found) found.push_back(&kBoards[static_cast<std::size_t>(i)]);
  ExpectPage(ScreenOf(door.Received()), found);
  door.Send("\r");
  Quit(door);
}

TEST_F(Browse, SearchAsksAgainForAnEmptyText) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("s");
  ASSERT_TRUE(door.WaitFor("[N/u/b/s] "));
  door.Send("xB");  // x is no choice
  ASSERT_TRUE(door.WaitFor("BBS Software: "));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("BBS Software: "));
  door.Send("tally\r");
  ASSERT_TRUE(door.WaitFor(kPause));
  ExpectPage(ScreenOf(door.Received()), {&kBoards[4], &kBoards[9]});
  door.Send("\r");
  Quit(door);
}

}  // namespace
}  // namespace e2e
