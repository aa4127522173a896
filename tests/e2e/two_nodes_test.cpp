// Two nodes add a board at the same moment. Each node has a directory of its
// own (its DOOR.SYS, EXITINFO.BBS and configuration) and shares the list by a
// symbolic link and the message base by its path, as a multi-node BBS sets the
// door up. Neither entry nor announcement may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

TEST(TwoNodes, AddingAtTheSameMomentKeepsBothEntriesAndBothMessages) {
  NodeDirectory shared;
  shared.CopyExample();
  // The list and the message base are read before either door starts, so that the checks below can
  // tell what the two nodes added from what was there.
  const std::string list = *shared.Read("VANTRELL.DAT");
  const hudson_test::HudsonBase before = hudson_test::ReadHudsonBase(shared.File("msgbase"));

  NodeDirectory nodes[2];
  std::unique_ptr<DoorProcess> doors[2];
  const std::string names[2] = {"First Node Board", "Second Node Board"};
  for (int n = 0; n < 2; ++n) {
    PrepareNode(nodes[n], {.name = n == 0 ? "ANN ONE" : "BOB TWO"});
    nodes[n].Link("VANTRELL.DAT", shared.File("VANTRELL.DAT"));
    // With the node's own message base gone, the path in its configuration is what leads the door
    // to a base, the shared one.
    std::filesystem::remove_all(nodes[n].File("msgbase"));
    std::string config = *nodes[n].Read("VANTRELL.CFG");
    // The inner find stops at the end of the first line and the outer one at the end of the
    // second, so third is where the third line begins: 8 in "0;\r\n.;\r\nmsgbase;\r\n". That line
    // alone is replaced, up to its CR LF.
    std::size_t third = config.find('\n', config.find('\n') + 1) + 1;
    nodes[n].Write("VANTRELL.CFG", config.substr(0, third) + shared.File("msgbase") + ";" +
                                       config.substr(config.find("\r\n", third)));
    doors[n] = std::make_unique<DoorProcess>(nodes[n], CallerOptions(nodes[n]));
  }
  // Both doors are past their opening question before either adds, so a slow start of one cannot
  // put its save long after the other's.
  for (auto& door : doors) ASSERT_TRUE(EnterInColor(*door));

  ASSERT_TRUE(AddBoardsTogether(doors, names, "Twin"));
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(doors[n]->WaitExit(), 0) << doors[n]->StandardError();
    EXPECT_FALSE(nodes[n].Exists("Vant01.ERR"));
    // A save that put a new file in the link's place would leave this node with a list of its own,
    // cut off from the other's entries.
    EXPECT_TRUE(std::filesystem::is_symlink(nodes[n].File("VANTRELL.DAT"))) << "node " << n + 1;
    EXPECT_TRUE(SameBytes(nodes[n].Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  }

  const std::string saved = *shared.Read("VANTRELL.DAT");
  ASSERT_TRUE(saved.starts_with(list));
  std::string lines[2];
  for (int n = 0; n < 2; ++n)
    lines[n] = BoardLine({names[n], "555-000-1111", "9600", "Twin", "Here", "Sam"});
  // Either node may save first, so both orders pass. Comparing the whole remainder also catches a
  // line written twice or in part.
  EXPECT_TRUE(saved.substr(list.size()) == lines[0] + lines[1] || saved.substr(list.size()) == lines[1] + lines[0])
      << Printable(saved.substr(list.size()));

  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(shared.File("msgbase"));
  EXPECT_TRUE(base.problems.empty()) << ::testing::PrintToString(base.problems);
  ASSERT_EQ(base.headers.size(), before.headers.size() + 2);
  std::vector<std::string> subjects;
  for (std::size_t i = before.headers.size(); i < base.headers.size(); ++i)
    subjects.emplace_back(base.headers[i].Subject.view());
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"New BBS Posted by Vantrell 2.0 - First Node Board",
                                                "New BBS Posted by Vantrell 2.0 - Second Node Board"}));
  // Two messages that took the same number would raise this by one only.
  EXPECT_EQ(base.HighMsg, before.HighMsg + 2);
}

}  // namespace
}  // namespace e2e
