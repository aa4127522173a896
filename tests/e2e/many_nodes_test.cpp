// Sixteen nodes add a board and announce it at the same moment, with the
// debug log on (its lines are written while the base is locked). Every board
// is saved and announced once, the base is sound, and no node logs an error.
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

// Runs sixteen door processes at once against one shared board list and one shared message base.
// Each door has a node directory of its own whose list is a link to the shared file and whose
// configuration points at the shared base. All doors are brought to the menu first, then the
// boards are added together. The list and base read before the start are the baseline for what the
// run added.
constexpr int kNodes = 16;

TEST(ManyNodes, SixteenAnnouncementsAtOnceAreAllPostedAndTheBaseStaysSound) {
  NodeDirectory shared;
  shared.CopyExample();
  const std::string list = *shared.Read("VANTRELL.DAT");
  const hudson_test::HudsonBase before = hudson_test::ReadHudsonBase(shared.File("msgbase"));

  std::vector<std::unique_ptr<NodeDirectory>> nodes;
  // Declared after nodes, so the doors are destroyed before the directories they run in.
  std::vector<std::unique_ptr<DoorProcess>> doors;
  std::vector<std::string> names;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(std::make_unique<NodeDirectory>());
    NodeDirectory& node = *nodes.back();
    PrepareNode(node);
    node.Link("VANTRELL.DAT", shared.File("VANTRELL.DAT"));
    std::filesystem::remove_all(node.File("msgbase"));
    std::string config = *node.Read("VANTRELL.CFG");
    // Start of the third line: for "a\r\nb\r\nc\r\n" the second line feed is at 5, so third is 6.
    std::size_t third = config.find('\n', config.find('\n') + 1) + 1;
    node.Write("VANTRELL.CFG",
               config.substr(0, third) + shared.File("msgbase") + ";" + config.substr(config.find("\r\n", third)));
    DoorOptions options = CallerOptions(node);
    options.environment.emplace_back("MX_DEBUG", "ON");
    doors.push_back(std::make_unique<DoorProcess>(node, options));
    names.push_back("Crowd Board " + std::to_string(n + 1));
  }
  for (auto& door : doors) ASSERT_TRUE(EnterInColor(*door));

  ASSERT_TRUE(AddBoardsTogether(doors, names, "Crowd", 30s));
  for (int n = 0; n < kNodes; ++n) {
    EXPECT_EQ(doors[n]->WaitExit(30s), 0) << doors[n]->StandardError();
    // The streamed Read is evaluated only when the check fails, that is, when there is a file to
    // read.
    EXPECT_FALSE(nodes[n]->Exists("Vant01.ERR")) << "node " << n + 1 << ": " << *nodes[n]->Read("Vant01.ERR");
  }

  const std::string saved = *shared.Read("VANTRELL.DAT");
  ASSERT_TRUE(saved.starts_with(list));
  for (const std::string& name : names)
    EXPECT_NE(saved.find(BoardLine({name, "555-000-1111", "9600", "Crowd", "Here", "Sam"})), std::string::npos)
        << name;
  // With every name found above, exactly kNodes new lines leaves no room for a duplicate or stray
  // entry.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n') - std::count(list.begin(), list.end(), '\n'), kNodes);

  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(shared.File("msgbase"));
  EXPECT_TRUE(base.problems.empty()) << ::testing::PrintToString(base.problems);
  ASSERT_EQ(base.headers.size(), before.headers.size() + kNodes);
  std::vector<std::string> subjects, expected;
  for (std::size_t i = before.headers.size(); i < base.headers.size(); ++i)
    subjects.emplace_back(base.headers[i].Subject.view());
  for (const std::string& name : names) expected.push_back("New BBS Posted by Vantrell 2.0 - " + name);
  // Which node posts first varies from run to run, so both lists are sorted before comparing.
  std::sort(subjects.begin(), subjects.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(subjects, expected);
}

}  // namespace
}  // namespace e2e
