// One list across two systems, end to end: a board a caller adds through
// the real door on system A goes out with vantrell-list publish, a tosser
// step carries it to B's copy of the echo, and B's sync takes it into B's
// list; and Debian's jamnntpd, a reader we did not write, serves a
// published message back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/entry_tail.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/jam_reader.h"
#include "tests/support/jamnntpd.h"
#include "tests/support/sbl_tosser.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

using ::testing::HasSubstr;

TEST(ListNetwork, ABoardAddedThroughTheDoorOnOneSystemAppearsOnAnother) {
  NodeDirectory a, b;
  PrepareNode(a);
  a.Remove("EXITINFO.BBS");
  a.Write("VANTRELL.CFG", "1;\r\n.;\r\njamecho:+bbsads;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  a.Write("VANTRELL.INI", "address = 1:234/567\n");
  std::unique_ptr<DoorProcess> doors[1];
  doors[0] = std::make_unique<DoorProcess>(a, CallerOptions(a));
  ASSERT_TRUE(EnterInColor(*doors[0]));
  const std::string names[1] = {"Quiet Cove"};
  ASSERT_TRUE(AddBoardsTogether(doors, names, "Mystic"));
  ASSERT_EQ(doors[0]->WaitExit(), 0) << doors[0]->StandardError();
  // The door's echoed announcement carries the system's MSGID.
  const jam_test::JamAreaContents announced = jam_test::ReadJamArea(a.File("bbsads"));
  ASSERT_EQ(announced.messages.size(), 1u);
  EXPECT_THAT(announced.messages[0].Subfield(4), ::testing::MatchesRegex("1:234/567 [0-9a-f]{8}"));

  ToolRun run = RunListTool(a, {"publish", "--area", "jam:+sbl"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("published Quiet Cove (from Sam)"));

  PrepareNode(b);
  jam_test::CreateEmptyJamArea(b.File("sbl"));
  TossJamArea(a.File("sbl"), b.File("sbl"), "1:234/567");
  run = RunListTool(b, {"sync", "--area", "jam:sbl"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // B holds the same fourteen sample boards as its own: those are refused.
  EXPECT_THAT(run.out, HasSubstr("added Quiet Cove from Sam@1:234/567"));
  EXPECT_THAT(run.out, HasSubstr("1 added, 0 updated, 0 removed, 14 refused"));
  const std::string list = b.Read("VANTRELL.DAT").value_or("");
  const std::vector<BbsEntry> entries = ReadBbsListLines(list, 32767).entries;
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().Name, "Quiet Cove");
  EXPECT_EQ(entries.back().Software, "Mystic");
  EXPECT_EQ(EntryAsObject(entries.back())["entry"]["created"]["at"], "1:234/567");
  // The door reads B's list whole, the new line included.
  EXPECT_EQ(RunListTool(b, {"check"}).status, 0);
}

TEST(ListNetwork, JamnntpdServesAPublishedMessageAsArticleOne) {
  if (!JamnntpdInstalled()) GTEST_SKIP() << "jamnntpd is not installed (Debian package jamnntpd; .ci/run installs it)";
  NodeDirectory node;
  PrepareNode(node);
  node.Write("VANTRELL.INI", "address = 1:234/567\n");
  const ToolRun run = RunListTool(node, {"publish", "--area", "jam:+sbl"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The tests' own reader finds the area sound.
  const jam_test::JamAreaContents area = jam_test::ReadJamArea(node.File("sbl"));
  EXPECT_THAT(area.problems, ::testing::IsEmpty());
  ASSERT_GE(area.messages.size(), 2u);

  const NntpArticle article = FirstArticleThroughJamnntpd(node, node.File("sbl"));
  ASSERT_EQ(article.status.substr(0, 3), "220");
  EXPECT_EQ(article.Header("X-JAM-To"), "SBL");
  // jamnntpd names the origin address it read from the message.
  EXPECT_EQ(article.Header("X-JAM-From"), "Margo Tellier <1:234/567>");
  EXPECT_EQ(article.Header("Subject"), "The Lighthouse");
  EXPECT_EQ(article.Header("X-JAM-PID"), "vantrell-list 2.0");
  EXPECT_EQ(article.Header("X-JAM-Attributes"), "Local TypeEcho");
  std::vector<std::string> body = article.body;
  for (std::string& line : body)
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);  // format=flowed
  ASSERT_FALSE(body.empty()) << ::testing::PrintToString(article.headers);
  EXPECT_EQ(body.front(), "Name:          The Lighthouse");
  EXPECT_THAT(body, ::testing::Contains("json-begin"));
  EXPECT_THAT(body, ::testing::Contains("json-end"));
  EXPECT_THAT(body, ::testing::Contains("--- vantrell-list 2.0"));
}

}  // namespace
}  // namespace e2e
