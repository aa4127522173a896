// The door announces into a JAM area: two boards added through the real
// door's form land as two messages that the tests' own reader finds sound,
// and Debian's jamnntpd, a reader we did not write, serves the first one
// back over NNTP.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/jam_reader.h"
#include "tests/support/jamnntpd.h"

using namespace vantrell;

namespace e2e {
namespace {

// Board 1, a JAM area the door may create, and a two-line template.
constexpr std::string_view kConfig =
    "1;\r\n"
    ".;\r\n"
    "jam:+jam/bbsads;   the door creates the area\r\n"
    "\" New board %NEWBBS% (%PHONENUM%), %SPEED% baud\"\r\n"
    "\" Sysop %SYSOP% in %LOCATION%\"\r\n"
    "\"\"\r\n";

const Board kBoards[] = {
    {"Harbor Lights", "555-123-4567", "14400", "Lighthouse", "Gloucester, MA", "Pat Quill", "NYY",
     "Fishing news", "Open all night"},
    {"Blue Heron", "555-615-3309", "16800", "Oakmoss", "Savannah, GA", "Ruth Calloway", "NNN", "Birds", ""},
};

// Adds a board through the form and agrees to post it.
void AddAndPost(DoorProcess& door, const Board& board) {
  door.Send("A");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send(board.name + "\r");
  ASSERT_TRUE(door.WaitFor("Modem Speed: "));
  door.Send(board.speed + "\r");
  ASSERT_TRUE(door.WaitFor("BBS Number:  "));
  std::string digits;
  for (char c : board.number)
    if (c >= '0' && c <= '9') digits += c;
  door.Send(digits);
  ASSERT_TRUE(door.WaitFor("Software:    "));
  door.Send(board.software + "\r");
  ASSERT_TRUE(door.WaitFor("Location:    "));
  door.Send(board.location + "\r");
  ASSERT_TRUE(door.WaitFor("Sysop:       "));
  door.Send(board.sysop + "\r");
  ASSERT_TRUE(door.WaitFor("Enter two lines of description"));
  door.Send(board.description1 + "\r" + board.description2 + "\r");
  ASSERT_TRUE(door.WaitFor("Pay "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("CD-ROM "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("Message Networks "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("Have you entered everything correctly (Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Is it OK to post BBS into message base? (Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
}

class JamArea : public ::testing::Test {
 protected:
  // A node of a host that keeps JAM areas: no EXITINFO.BBS, the area's
  // directory there and the area itself not yet.
  void SetUp() override {
    PrepareNode(node);
    node.Remove("EXITINFO.BBS");
    node.Write("VANTRELL.CFG", kConfig);
    std::filesystem::create_directory(node.File("jam"));
    DoorProcess door(node, CallerOptions(node));
    ASSERT_TRUE(EnterInColor(door));
    for (const Board& board : kBoards) {
      AddAndPost(door, board);
      if (HasFatalFailure()) return;
    }
    door.Send("q");
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_FALSE(node.Exists("Vant01.ERR"));
    EXPECT_FALSE(node.Exists("EXITINFO.BBS"));
  }

  std::string Area() const { return node.File("jam/bbsads"); }

  NodeDirectory node;
};

TEST_F(JamArea, TwoAnnouncementsAreTwoSoundMessages) {
  jam_test::JamAreaContents area = jam_test::ReadJamArea(Area());
  EXPECT_THAT(area.problems, ::testing::IsEmpty());
  ASSERT_EQ(area.messages.size(), 2u);
  EXPECT_EQ(area.active_msgs, 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const jam_test::JamMessage& m = area.messages[i];
    EXPECT_EQ(m.number, i + 1);
    EXPECT_EQ(m.Sender(), "Vantrell BBS-List");
    EXPECT_EQ(m.Receiver(), "All");
    EXPECT_EQ(m.Subject(), "New BBS Posted by Vantrell 2.0 - " + kBoards[i].name);
    EXPECT_EQ(m.attribute, 0x00800001u);
  }
  EXPECT_EQ(area.messages[1].text, " New board Blue Heron (555-615-3309), 16800 baud\r"
                                   " Sysop Ruth Calloway in Savannah, GA\r");
}

TEST_F(JamArea, JamnntpdServesTheFirstAnnouncementAsArticleOne) {
  if (!JamnntpdInstalled()) GTEST_SKIP() << "jamnntpd is not installed (Debian package jamnntpd; .ci/run installs it)";
  const NntpArticle article = FirstArticleThroughJamnntpd(node, Area());
  ASSERT_EQ(article.status.substr(0, 3), "220");
  EXPECT_EQ(article.Header("X-JAM-From"), "Vantrell BBS-List");
  EXPECT_EQ(article.Header("X-JAM-To"), "All");
  EXPECT_THAT(article.Header("From"), ::testing::HasSubstr("Vantrell BBS-List"));
  EXPECT_EQ(article.Header("Subject"), "New BBS Posted by Vantrell 2.0 - Harbor Lights");
  EXPECT_EQ(article.Header("X-JAM-PID"), "Vantrell 2.0");
  EXPECT_EQ(article.Header("X-JAM-Attributes"), "Local TypeLocal");
  // The body comes format=flowed: a line that begins with a blank gets one more.
  std::vector<std::string> body = article.body;
  for (std::string& line : body)
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  EXPECT_THAT(body, ::testing::ElementsAre(" New board Harbor Lights (555-123-4567), 14400 baud",
                                           " Sysop Pat Quill in Gloucester, MA"));
}

// Two nodes announce at the same moment into one echoed area that neither
// finds yet: one creates it, both messages land with consecutive numbers,
// and the tosser's list names the area once.
TEST(JamTwoNodes, AnnouncingAtTheSameMomentIntoANewAreaKeepsBothMessages) {
  NodeDirectory shared;
  const std::string area = shared.File("bbsads");
  NodeDirectory nodes[2];
  std::unique_ptr<DoorProcess> doors[2];
  const std::string names[2] = {"First Node Board", "Second Node Board"};
  for (int n = 0; n < 2; ++n) {
    PrepareNode(nodes[n], {.name = n == 0 ? "ANN ONE" : "BOB TWO"});
    nodes[n].Remove("EXITINFO.BBS");
    nodes[n].Write("VANTRELL.CFG", "1;\r\n.;\r\njamecho:+" + area + ";\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
    doors[n] = std::make_unique<DoorProcess>(nodes[n], CallerOptions(nodes[n]));
  }
  for (auto& door : doors) ASSERT_TRUE(EnterInColor(*door));
  ASSERT_TRUE(AddBoardsTogether(doors, names, "Twin"));
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(doors[n]->WaitExit(), 0) << doors[n]->StandardError();
    EXPECT_FALSE(nodes[n].Exists("Vant01.ERR"));
  }

  jam_test::JamAreaContents contents = jam_test::ReadJamArea(area);
  EXPECT_THAT(contents.problems, ::testing::IsEmpty());
  ASSERT_EQ(contents.messages.size(), 2u);
  std::vector<std::string> subjects;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(contents.messages[i].number, i + 1);
    EXPECT_EQ(contents.messages[i].attribute, 0x01000001u);  // local, type echo
    subjects.push_back(contents.messages[i].Subject());
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"New BBS Posted by Vantrell 2.0 - First Node Board",
                                                "New BBS Posted by Vantrell 2.0 - Second Node Board"}));
  EXPECT_EQ(shared.Read("echomail.jam"), area + "\n");
}

// An echoed area named relative to the door's directory: the tosser, which
// runs elsewhere, is told the area's whole path.
TEST(JamEchoedArea, TheTossersListNamesARelativeAreaByItsWholePath) {
  NodeDirectory node;
  PrepareNode(node);
  node.Remove("EXITINFO.BBS");
  node.Write("VANTRELL.CFG", "1;\r\n.;\r\njamecho:+./jam/bbsads;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  std::filesystem::create_directory(node.File("jam"));
  std::unique_ptr<DoorProcess> doors[1] = {std::make_unique<DoorProcess>(node, CallerOptions(node))};
  ASSERT_TRUE(EnterInColor(*doors[0]));
  const std::string names[1] = {"Relative Board"};
  ASSERT_TRUE(AddBoardsTogether(doors, names, "Echo"));
  EXPECT_EQ(doors[0]->WaitExit(), 0) << doors[0]->StandardError();
  const std::string whole = std::filesystem::canonical(node.path()).string() + "/jam/bbsads";
  EXPECT_EQ(node.Read("jam/echomail.jam"), whole + "\n");
  EXPECT_EQ(jam_test::ReadJamArea(whole).messages.size(), 1u);
}

}  // namespace
}  // namespace e2e
