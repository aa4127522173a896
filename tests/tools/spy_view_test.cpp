// vantrell-spy's own pieces: the node listing, the detach key, the screen
// clears it redraws its row after.
#include "tools/spy/spy_view.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrell;

namespace {

TEST(SpyViewTest, TheDetachKeyEndsWhatIsTypedAndNeverReachesTheNode) {
  struct Case {
    std::string typed, forward;
    bool detach;
  };
  // \x1d is what Control-] sends: of ab, the key and cd only ab goes on, and cd is dropped with
  // the key. The literal is split because c and d are hex digits and would join the escape.
  const Case cases[] = {
      {"abc", "abc", false},
      {"\x1bOQ", "\x1bOQ", false},
      {"ab\x1d" "cd", "ab", true},
      {"\x1d", "", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    TypedKeys keys = SplitAtDetach(c.typed);
    EXPECT_EQ(keys.forward, c.forward) << c.typed;
    EXPECT_EQ(keys.detach, c.detach) << c.typed;
  }
}

TEST(SpyViewTest, AClearIsSeenAlsoWhenCutBetweenReads) {
  ClearWatch watch;
  // This read ends in ESC [ and the next begins with 2J, so the watch has to carry the unfinished
  // sequence over.
  EXPECT_FALSE(watch.Cleared("\x1b[0m\x1b[H\x1b["));
  EXPECT_TRUE(watch.Cleared("2Jtext"));
  EXPECT_FALSE(watch.Cleared("more text \x1b[2;1H"));
  EXPECT_TRUE(watch.Cleared("\x1b[2J"));
}

TEST(SpyViewTest, TheListingNamesEachNodesCallerTimeLeftAndStart) {
  EXPECT_EQ(NodeListing({}), "No node is running here.\n");
  std::vector<SpyNode> nodes = {
      {"1", "Caller: J\x94RG \x1b[2JSMITH\nMinutes: 41\nSince: 12-23-26 20:01:07\n", true},
      {"2", "", false},
      {"12", "Caller: \nMinutes: 5\nSince: 12-23-26 20:40:00\n", true},
  };
  // Byte 0x94 comes out as the UTF-8 o with two dots and ESC as a left arrow, so a caller's name
  // cannot clear the screen of whoever reads the listing. An empty caller shows as starting.
  EXPECT_EQ(NodeListing(nodes),
            "Node  Caller                               Left  Since\n"
            "   1  J\xC3\xB6RG \xE2\x86\x90[2JSMITH                         41  12-23-26 20:01:07\n"
            "   2  (not running: its door ended without removing the socket)\n"
            "  12  (starting)                              5  12-23-26 20:40:00\n");
}

}  // namespace
