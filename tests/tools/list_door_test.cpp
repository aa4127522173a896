// The real door and the list tool on one list: a caller adds a board while
// the sysop removes another, and the file keeps both changes.
#include <gtest/gtest.h>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

const std::vector<Board> kBoards = {
    {"Copper Kettle", "555-318-0925", "9600", "Brassworks", "Bisbee, AZ", "Dell Ashgrove", "NNY"},
    {"Blue Heron", "555-615-3309", "16800", "Oakmoss", "Savannah, GA", "Ruth Calloway"},
    {"Stormcellar", "555-731-8842", "14400", "Tallyho BBS", "Norman, OK", "Buck Weatherly"},
};

TEST(ListToolWithTheDoor, ABoardAddedWhileTheToolRemovesAnotherIsKeptWithTheRemoval) {
  NodeDirectory node;
  PrepareNode(node);
  node.Write("VANTRELL.DAT", BoardListFile(kBoards));
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  ASSERT_TRUE(FillHarborLights(door));

  // The door loaded the list at start and holds its copy; the sysop removes
  // a board now.
  ToolRun removal = RunListTool(node, {"remove", "2"});
  ASSERT_EQ(removal.status, 0) << removal.err;
  EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile({kBoards[0], kBoards[2]}));

  door.Send("\r");  // saved, without the question about posting
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  const Board harbor = {"Harbor Lights", "555-123-4567", "14400", "Lighthouse", "Gloucester, MA",
                        "Pat Quill", "NYY", "Fishing news", ""};
  EXPECT_EQ(node.Read("VANTRELL.DAT"), BoardListFile({kBoards[0], kBoards[2], harbor}));
  EXPECT_EQ(RunListTool(node, {"check"}).status, 0);
}

}  // namespace
}  // namespace e2e
