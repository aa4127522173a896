// The caller adds a board through the real door's form: the list file gets
// the entry to the byte, the message base an announcement that a Hudson
// reader finds consistent; answering N leaves both alone.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

const std::vector<Board> kBoards = {
    {"Copper Kettle", "555-318-0925", "9600", "Brassworks", "Bisbee, AZ", "Dell Ashgrove", "NNY",
     "Mining history", ""},
    {"Blue Heron", "555-615-3309", "16800", "Oakmoss", "Savannah, GA", "Ruth Calloway"},
};

// Board 1, the drop files in the node, the sample base, and a template that
// uses every keyword.
constexpr std::string_view kConfig =
    "1;    announcements go to board 1\r\n"
    ".;    DOOR.SYS and EXITINFO.BBS\r\n"
    "msgbase;\r\n"
    "\" New board %NEWBBS% (%PHONENUM%)\"\r\n"
    "\" Speed %speed%, software %Software%, in %LOCATION%, sysop %SYSOP%\"\r\n"
    "\" %DESCRIPTION1%\"\r\n"
    "\" %DESCRIPTION2%\"\r\n"
    "\" Posted on %BBS% %DATE%\"\r\n"
    "\"\"\r\n";

// Today as the door writes dates, MM-DD-YY.
std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", std::localtime(&now));
  return text;
}

class AddEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    node.Write("VANTRELL.DAT", BoardListFile(kBoards));
    node.Write("VANTRELL.CFG", kConfig);
    before = hudson_test::ReadHudsonBase(node.File("msgbase"));
    ASSERT_TRUE(before.problems.empty());
  }

  // Types the whole form for Harbor Lights, up to the first question.
  void FillForm(DoorProcess& door) {
    door.Send("A");
    ASSERT_TRUE(door.WaitFor("Name of BBS: "));
    door.Send("Harbor \"Lights\"\r");  // the double quote is refused
    ASSERT_TRUE(door.WaitFor("Modem Speed: "));
    door.Send("0\r");  // refused: asked again
    ASSERT_TRUE(door.WaitFor("Modem Speed: "));
    door.Send("14400\r");
    ASSERT_TRUE(door.WaitFor("BBS Number:  "));
    door.Send("(555) 123-4567");  // only the digits count; the tenth ends the field
    ASSERT_TRUE(door.WaitFor("Software:    "));
    door.Send("Lighthouse\r");
    ASSERT_TRUE(door.WaitFor("Location:    "));
    door.Send("Gloucester, MA\r");
    ASSERT_TRUE(door.WaitFor("Sysop:       "));
    door.Send("Pat Quill\r");
    ASSERT_TRUE(door.WaitFor("Enter two lines of description"));
    door.Send("Fishing news and weather\r");
    door.Send("Open all night\r");
    ASSERT_TRUE(door.WaitFor("Pay "));
    door.Send("xn");
    ASSERT_TRUE(door.WaitFor("CD-ROM "));
    door.Send("Y");
    ASSERT_TRUE(door.WaitFor("Message Networks "));
    door.Send("y");
    ASSERT_TRUE(door.WaitFor("Have you entered everything correctly (Y/n) "));
  }

  void QuitNormally(DoorProcess& door) {
    ASSERT_TRUE(door.WaitFor(kMenuShown));
    door.Send("q");
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_FALSE(node.Exists("Vant01.ERR"));
    EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  }

  NodeDirectory node;
  hudson_test::HudsonBase before;
};

const Board kHarborLights = {"Harbor Lights", "555-123-4567", "14400", "Lighthouse", "Gloucester, MA",
                             "Pat Quill", "NYY", "Fishing news and weather", "Open all night"};

TEST_F(AddEntry, ConfirmedAndPostedEntryIsSavedAndAnnounced) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  FillForm(door);
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Is it OK to post BBS into message base? (Y/n) "));
  door.Send("\r");
  QuitNormally(door);

  EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile(kBoards) + BoardLine(kHarborLights));

  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(node.File("msgbase"));
  EXPECT_TRUE(base.problems.empty()) << ::testing::PrintToString(base.problems);
  ASSERT_EQ(base.headers.size(), before.headers.size() + 1);
  const MsgHdrRecord& posted = base.headers.back();
  EXPECT_EQ(posted.MsgNum, before.HighMsg + 1);
  EXPECT_EQ(base.HighMsg, before.HighMsg + 1);
  EXPECT_EQ(base.ActiveMsgs[0], before.ActiveMsgs[0] + 1);
  EXPECT_EQ(posted.Board, 1);
  EXPECT_EQ(posted.WhoTo.view(), "All");
  EXPECT_EQ(posted.WhoFrom.view(), "Vantrell BBS-List");
  EXPECT_EQ(posted.Subject.view(), "New BBS Posted by Vantrell 2.0 - Harbor Lights");
  EXPECT_EQ(posted.MsgAttr, 0x40);
  EXPECT_EQ(posted.PostDate.view(), Today());
  EXPECT_EQ(base.addressees.back(), "All");
  EXPECT_EQ(base.TextOf(posted),
            "\x01PID: Morrix 4.1/bA\r"
            " New board Harbor Lights (555-123-4567)\r"
            " Speed 14400, software Lighthouse, in Gloucester, MA, sysop Pat Quill\r"
            " Fishing news and weather\r"
            " Open all night\r"
            " Posted on BBS " + Today() + "\r");
}

TEST_F(AddEntry, ConfirmedWithoutPostingIsSavedOnly) {
  const auto base = hudson_test::SnapshotBase(node.File("msgbase"));
  DoorProcess door(node, CallerOptions(node, CallerLine::Pty));
  ASSERT_TRUE(EnterInColor(door));
  FillForm(door);
  door.Send("y");
  ASSERT_TRUE(door.WaitFor("Is it OK to post BBS into message base? (Y/n) "));
  door.Send("n");
  QuitNormally(door);
  EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile(kBoards) + BoardLine(kHarborLights));
  EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
}

// A caller on an ordinary UTF-8 terminal types every printable character of
// code page 437: the list keeps each as its code page 437 byte, and one the
// code page lacks (the gamma) as a question mark.
TEST_F(AddEntry, AUtf8CallerTypesEveryPrintableCodePageCharacter) {
  DoorOptions options = CallerOptions(node);
  options.environment.emplace_back("MX_TERMINAL", "utf8");
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  const std::vector<std::pair<std::string, std::string>> form = {
      {"Name of BBS: ", "Café Straße ½\r"},
      {"Modem Speed: ", "9600\r"},
      {"BBS Number:  ", "5550001111"},
      {"Software:    ", "Ωmega ±\r"},
      {"Location:    ", "Köln ° ≥ ¥\r"},
      {"Sysop:       ", "Φil ∞ µ\r"},
      {"Enter two lines of description", "═╬═ ▒░█ box, shades ╔╗\r"},
      {"", "αβγ ¿¡ «»\r"},
      {"Pay ", "n"},
      {"CD-ROM ", "n"},
      {"Message Networks ", "n"},
      {"Have you entered everything correctly (Y/n) ", "y"},
      {"Is it OK to post BBS into message base? (Y/n) ", "n"}};
  door.Send("A");
  for (const auto& [prompt, typed] : form) {
    if (!prompt.empty()) ASSERT_TRUE(door.WaitFor(prompt));
    door.Send(typed);
  }
  QuitNormally(door);
  const Board typed = {"Caf\x82 Stra\xE1" "e \xAB", "555-000-1111", "9600", "\xEAmega \xF1",
                       "K\x94ln \xF8 \xF2 \x9D", "\xE8il \xEC \xE6", "NNN",
                       "\xCD\xCE\xCD \xB1\xB0\xDB box, shades \xC9\xBB", "\xE0\xE1? \xA8\xAD \xAE\xAF"};
  EXPECT_TRUE(SameBytes(node.Read("VANTRELL.DAT"), BoardListFile(kBoards) + BoardLine(typed)));
}

TEST_F(AddEntry, AnsweredNoLeavesTheListAndTheBaseAlone) {
  const auto base = hudson_test::SnapshotBase(node.File("msgbase"));
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  FillForm(door);
  door.Send("N");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  // The dropped entry is not in the list the door shows either.
  door.Send("F");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("Harbor Lights\r");
  ASSERT_TRUE(door.WaitFor("was not found."));
  QuitNormally(door);
  EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile(kBoards));
  EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
}

}  // namespace
}  // namespace e2e
