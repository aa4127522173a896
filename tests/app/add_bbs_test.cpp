/*
 * Drives the add-a-board form from queued caller keys and checks what it leaves on the screen, in
 * BbsList, in VANTRELL.DAT, in the message base and in the error log. A test sets up the list,
 * queues the keys, and then calls Run(AddBbs), whose result tells a normal return from an ending
 * of the door. FormKeys types a whole form, and Typed and kTypedLine are the entry and the file
 * line it must produce, so the three have to change together. An extra "x" at the end of the keys
 * shows that the form took no key too many.
 */
#include "app/add_bbs.h"

#include <algorithm>

#include "app/entry_rules.h"
#include "console/console_state.h"
#include "platform/files.h"
#include "session/door_session.h"
#include "tests/app/app_fixture.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

using AddTest = AppTest;

// Everything the form asks, up to the first question.
std::string FormKeys(std::string speed_keys = "14400\r") {
  // The phone number has no Enter because its tenth digit ends the field; one added here would
  // answer the software question. In "yxnY" the x is no answer and is skipped, which leaves yes,
  // no, yes for pay, CD-ROM and message networks. speed_keys may hold several refused answers
  // before a good one.
  return "Night Owl\r" + speed_keys + "5552017734" + "Harborlight\r" + "Fairhaven, MA\r" + "Margo Tellier\r" +
         "First line\r" + "Second line\r" + "yxnY";
}

BbsEntry Typed() {
  BbsEntry e = Board("Night Owl");
  e.Pay = true;
  e.MessageNetworks = true;
  return e;
}

// The VANTRELL.DAT lines of Board("Copper Kettle") and of Typed(), as the
// file holds them.
const std::string kCopperKettleLine =
    "\"Copper Kettle\",\"555-201-7734\",\"14400\",\"Harborlight\",\"Fairhaven, MA\",\"Margo Tellier\",\"NNN\","
    "\"First line\",\"Second line\";\r\n";
// The phone number is stored with hyphens although the screen shows (555)201-7734. The three
// answers are packed in form order, so "YNY" is pay and message networks without CD-ROM.
const std::string kTypedLine =
    "\"Night Owl\",\"555-201-7734\",\"14400\",\"Harborlight\",\"Fairhaven, MA\",\"Margo Tellier\",\"YNY\","
    "\"First line\",\"Second line\";\r\n";

TEST_F(AddTest, TheFormAsEntered) {
  UseList({Board("Copper Kettle")});
  // Enter alone accepts the entry, since the question defaults to yes.
  harness.CallerTypes(FormKeys() + "\r" + "x");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(KeysLeft(), "x");
  // Some literals are split after \xB3 because a hexadecimal escape takes every hex digit that
  // follows: the 1 of 14400 or the F of Fairhaven would become part of it.
  EXPECT_EQ(harness.Rows(5, 19), (std::vector<std::string>{
                                     "    Name of BBS: \xB3Night Owl-----------\xB3",
                                     "    Modem Speed: \xB3" "14400\xB3",
                                     "    BBS Number:  \xB3(555)201-7734\xB3",
                                     "    Software:    \xB3Harborlight----\xB3",
                                     "    Location:    \xB3" "Fairhaven, MA----\xB3",
                                     "    Sysop:       \xB3Margo Tellier----\xB3",
                                     "",
                                     "    Enter two lines of description",
                                     "    \xB3" "First line" + std::string(50, '-') + "\xB3",
                                     "    \xB3Second line" + std::string(49, '-') + "\xB3",
                                     "",
                                     "    Pay [Y-N] CD-ROM [Y-N] Message Networks [Y-N]",
                                     "",
                                     "    Have you entered everything correctly (Y/n)",
                                     "",
                                 }));
  // Label and typed text white, frame and unfilled dashes grey; each [Y-N] green, white, red.
  EXPECT_EQ(harness.AttrRuns(5), "1-17:0F 18-18:07 19-27:0F 28-39:07 40-80:0F");
  // Each run is first column, last column and attribute. For the pay question the brackets are
  // columns 9 and 13, with Y at 10, the hyphen at 11 and N at 12.
  EXPECT_EQ(harness.AttrRuns(16),
            "1-8:0F 9-9:07 10-10:0A 11-11:0F 12-12:0C 13-13:07 14-21:0F 22-22:07 23-23:0A 24-24:0F "
            "25-25:0C 26-26:07 27-44:0F 45-45:07 46-46:0A 47-47:0F 48-48:0C 49-49:07 50-80:0F");
  // The new line goes after the existing one, and entries count from 1, so the typed board is
  // entry 2.
  EXPECT_EQ(ReadFile("VANTRELL.DAT"), kCopperKettleLine + kTypedLine);
  ASSERT_EQ(BbsList.Count(), 2);
  EXPECT_EQ(BbsList.Entry(2), Typed());
}

// The results fit a text comparison strictly between "0" and "99999". "00" sorts after "0" and
// "8zzzz" before "99999", so both pass; a leading blank or minus sorts before the digits, and a
// colon or letter after them, so those fail.
TEST_F(AddTest, SpeedIsComparedAsText) {
  struct Case {
    const char* keys;
    const char* speed;
  };
  // The first row gives seven answers to one question: six are refused and asked again, and only
  // the last, "00", is stored.
  const Case cases[] = {
      {"0\r99999\r\r 2400\r-1\rfast\r00\r", "00"},
      {"9\r", "9"},
      {"8zzzz\r", "8zzzz"},
      {"99998\r", "99998"},
      {"A\r:\r1\r", "1"},
  };
  for (const Case& c : cases) {
    UseList({});
    harness.CallerTypes(FormKeys(c.keys) + "\r");
    EXPECT_EQ(Run(AddBbs), kReturnedNormally) << c.keys;
    ASSERT_EQ(BbsList.Count(), 1) << c.keys;
    EXPECT_EQ(BbsList.Entry(1).Speed, c.speed) << c.keys;
  }
  // Called directly, the rule can also be tried with six characters, more than the five columns
  // the form shows for a speed.
  EXPECT_FALSE(SpeedAccepted(""));
  EXPECT_FALSE(SpeedAccepted("0"));
  EXPECT_TRUE(SpeedAccepted("99998"));
  EXPECT_FALSE(SpeedAccepted("999999"));
}

TEST_F(AddTest, EmptyFieldsAreAskedAgainAndBlanksAreANAme) {
  UseList({});
  // Two empty names are refused before three blanks are taken. Software, location and sysop each
  // get one empty answer first, while both description lines may stay empty.
  harness.CallerTypes("\r\r   \r" "2400\r" "5552017734" "\rSoft\r" "\rTown\r" "\rMe\r" "\r\r" "NNN" "\r");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  ASSERT_EQ(BbsList.Count(), 1);
  const BbsEntry& e = BbsList.Entry(1);
  EXPECT_EQ(e.Name, "   ");
  EXPECT_EQ(e.Software, "Soft");
  EXPECT_EQ(e.Location, "Town");
  EXPECT_EQ(e.Sysop, "Me");
  EXPECT_EQ(e.Description1, "");
  EXPECT_FALSE(e.Pay || e.CdRom || e.MessageNetworks);
}

// The first backspace removes the bracket and the third 5, which is then typed again. The second
// comes after the sixth digit and takes the 1 with the hyphen behind it, so the digits end as
// 5552017734.
TEST_F(AddTest, BackspaceAfterTheThirdDigitTakesTheBracketToo) {
  UseList({});
  // Enter before the tenth digit does nothing; the field ends with the tenth.
  harness.CallerTypes("Night Owl\r" "14400\r" "555\b" "\r" "5201" "\b" "17734");
  // The keys run out at the software question, so the form cannot return normally.
  EXPECT_NE(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(harness.RowText(7), "    BBS Number:  \xB3(555)201-7734\xB3");
  EXPECT_EQ(BbsList.Entry(1).PhoneNum, "555-201-7734");
  // Row 8, column 19 is the first place of the software field: the tenth digit moved the form on
  // by itself.
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{8, 19}));
}

TEST_F(AddTest, ADoubleQuoteRingsTheBell) {
  UseList({});
  std::string keys = FormKeys();
  // The nine characters replaced are the name Night Owl. Both quotes are refused and the letters
  // between them are kept, so the stored entry is still Typed(); a quote let through would end the
  // field early in VANTRELL.DAT.
  keys.replace(0, 9, "Night \"Owl\"");
  harness.CallerTypes(keys + "\r");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(BbsList.Entry(1), Typed());
  EXPECT_EQ(std::count(harness.Sent().begin(), harness.Sent().end(), '\a'), 2);
  EXPECT_EQ(std::count(harness.Sent().begin(), harness.Sent().end(), '"'), 0);
}

TEST_F(AddTest, TheQuestionsDecideSavingAndPosting) {
  // Posting fails here (no VANTRELL.CFG), which ends the door: only a
  // posting answer gets there, and the entry was saved before it.
  constexpr int kPostingFailed = 1002;
  struct Case {
    int board;
    const char* answers;
    int result;
    bool saved;
    bool second_question;
  };
  // Enter at the first question saves without asking about posting, but a typed y saves and then
  // asks, unless the board is 0. At the second question Enter and y both post. In the last row the
  // x, the q and the blanks are skipped as no answers.
  const Case cases[] = {
      {1, "n", kReturnedNormally, false, false},
      {1, "\r", kReturnedNormally, true, false},
      {1, "yn", kReturnedNormally, true, true},
      {1, "y\r", kPostingFailed, true, true},
      {1, "yy", kPostingFailed, true, true},
      {0, "y", kReturnedNormally, true, false},
      {1, "xq y n", kReturnedNormally, true, true},
  };
  for (const Case& c : cases) {
    UseList({Board("Copper Kettle")});
    const std::string before = ReadFile("VANTRELL.DAT");
    // Without this, the posting question of an earlier round could still stand on row 19.
    Local().ClearScreen();
    BoardNumber = static_cast<std::uint8_t>(c.board);
    harness.CallerTypes(FormKeys() + c.answers + "x");
    EXPECT_EQ(Run(AddBbs), c.result) << c.answers;
    if (c.result == kReturnedNormally) EXPECT_EQ(KeysLeft(), "x") << c.answers;
    // A round that ends the door leaves its "x" unread, and the next round would take it as input.
    harness.connection().input.clear();
    EXPECT_EQ(ReadFile("VANTRELL.DAT"), c.saved ? before + kTypedLine : before) << c.answers;
    if (c.result == kReturnedNormally) EXPECT_EQ(BbsList.Count(), c.saved ? 2 : 1) << c.answers;
    EXPECT_EQ(harness.RowText(19), c.second_question ? "    Is it OK to post BBS into message base? (Y/n)" : "")
        << c.answers;
  }
}

TEST_F(AddTest, TheAnnouncementIsPostedAndTheEntrySaved) {
  UseList({});
  std::filesystem::create_directory("msgbase");
  hudson_test::CreateEmptyBase("msgbase");
  WriteFile("VANTRELL.CFG", "1;\r\n.;\r\nmsgbase;\r\n\" New: %NEWBBS%, %SPEED%\"\r\n\"\"\r\n");
  BoardNumber = 1;
  MsgBasePath = "msgbase/";
  Session.HostKind = BbsType::RA200;
  // The first y saves the entry and the second posts it.
  harness.CallerTypes(FormKeys() + "yy");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase("msgbase");
  EXPECT_EQ(base.problems, std::vector<std::string>{});
  ASSERT_EQ(base.headers.size(), 1u);
  EXPECT_EQ(base.headers[0].Subject, "New BBS Posted by Vantrell 2.0 - Night Owl");
  EXPECT_NE(base.TextOf(base.headers[0]).find("New: Night Owl, 14400"), std::string::npos);
  EXPECT_EQ(ReadFile("VANTRELL.DAT"), kTypedLine);
}

// A board the list does not hold is never announced: a save that fails
// (a full disk) ends the door before the message base is touched.
TEST_F(AddTest, ASaveThatFailsAnnouncesNothing) {
  UseList({Board("Copper Kettle")});
  hudson_test::CreateEmptyBase("msgbase");
  WriteFile("VANTRELL.CFG", "1;\r\n.;\r\nmsgbase;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  BoardNumber = 1;
  MsgBasePath = "msgbase/";
  Session.HostKind = BbsType::RA200;
  const std::string before = ReadFile("VANTRELL.DAT");
  const auto base_before = hudson_test::SnapshotBase("msgbase");
  // Only writes to names ending in .$$$ fail, so the list's temporary file is hit while the
  // message base stays writable. An unchanged base then shows that no post was tried.
  SetFileFault([](std::string_view path, FileOp op) { return op == FileOp::Write && path.ends_with(".$$$") ? 101 : 0; });
  harness.CallerTypes(FormKeys() + "yy");
  // The result is 1000 plus the run-time error, here the 101 that the fault returns.
  EXPECT_EQ(Run(AddBbs), 1101);
  SetFileFault({});
  EXPECT_EQ(ReadFile("VANTRELL.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists("VANTRELL.$$$"));
  EXPECT_EQ(hudson_test::SnapshotBase("msgbase"), base_before);
}

// A post the base does not take leaves the caller's screen as it is and
// one line in Vant01.ERR, with the debug log off too.
TEST_F(AddTest, AnAnnouncementTheBaseRefusesIsInTheErrorLog) {
  UseList({});
  hudson_test::CreateEmptyBase("msgbase");
  // The addressee index now disagrees with the message count in MSGINFO.BBS, so the post is
  // refused after the entry has been saved.
  hudson_test::WriteBytes("msgbase/MSGTOIDX.BBS", std::string(72, 'x'));  // two addressees, no message
  WriteFile("VANTRELL.CFG", "1;\r\n.;\r\nmsgbase;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  BoardNumber = 1;
  MsgBasePath = "msgbase/";
  Session.HostKind = BbsType::RA200;
  Session.DebugOn = false;
  // The prefix and the node text together make the log's name, Vant01.ERR.
  Session.LogPrefix = "Vant";
  Session.NodeText = "01";
  Session.ProgramName = "Vantrell";
  harness.CallerTypes(FormKeys() + "yy" + "x");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(KeysLeft(), "x");
  EXPECT_EQ(ReadFile("VANTRELL.DAT"), kTypedLine);
  const std::string log = ReadFile("Vant01.ERR");
  const std::string header = "Error Log Generated by Vantrell On Node 01\r\n \r\n ! ";
  const std::string entry =
      "   Announcement of \"Night Owl\" not posted: MSGTOIDX.BBS is missing, failed or disagrees with MSGINFO.BBS "
      "(6)\r\n\r\n";
  EXPECT_EQ(log.substr(0, header.size()), header);
  // The time stamp differs from run to run, so only its 18 characters are counted, and the text on
  // either side is compared exactly.
  EXPECT_EQ(log.size(), header.size() + 18 + entry.size()) << log;  // the date and time between
  EXPECT_TRUE(log.ends_with(entry)) << log;
  EXPECT_EQ(harness.RowText(20), "");
}

// Another node filled the list while the caller typed: the board is neither
// saved nor announced, and the error log says so.
TEST_F(AddTest, AListFilledMeanwhileKeepsNoBoardAndSaysSo) {
  UseList({});
  hudson_test::CreateEmptyBase("msgbase");
  WriteFile("VANTRELL.CFG", "1;\r\n.;\r\nmsgbase;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  BoardNumber = 1;
  MsgBasePath = "msgbase/";
  Session.HostKind = BbsType::RA200;
  Session.LogPrefix = "Vant";
  Session.NodeText = "01";
  // The full file is written after UseList, so the list in memory is still empty and the form
  // opens; the save is what meets the full list.
  std::string file;
  for (int i = 0; i < BbsTable::kMaxEntries; ++i) file += FormatBbsLine(Board("X"));
  WriteFile("VANTRELL.DAT", file);
  const auto base = hudson_test::SnapshotBase("msgbase");
  harness.CallerTypes(FormKeys() + "yy");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(ReadFile("VANTRELL.DAT"), file);
  EXPECT_EQ(hudson_test::SnapshotBase("msgbase"), base);
  EXPECT_TRUE(ReadFile("Vant01.ERR").ends_with("   Board \"Night Owl\" neither saved nor announced: the list is full\r\n\r\n"))
      << ReadFile("Vant01.ERR");
}

TEST_F(AddTest, AFullListTakesNoEntry) {
  std::string line = FormatBbsLine(Board("X"));
  std::string file;
  for (int i = 0; i < BbsTable::kMaxEntries; ++i) file += line;
  WriteFile("VANTRELL.DAT", file);
  // Here the list is full in memory before the form starts, so the caller is told at once and no
  // key is read.
  LoadBbsList();
  harness.CallerTypes("x");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(KeysLeft(), "x");
  EXPECT_EQ(BbsList.Count(), BbsTable::kMaxEntries);
  EXPECT_EQ(harness.RawRow(17).substr(40, 19), "Sorry, the BBS list");
}

}  // namespace
