// Paths longer than a DOS field (45 or 79 characters) and than a text (255)
// reach the real door whole, from the environment and from VANTRELL.CFG:
// the door runs, finds its files there and writes its logs and messages
// where the paths say.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// VANTRELL.CFG with lines 2 and 3 as given and the sample's template.
std::string ConfigWith(const NodeDirectory& node, const std::string& drop_files, const std::string& base) {
  std::string config = *node.Read("VANTRELL.CFG");
  std::size_t template_start = 0;
  for (int line = 0; line < 3; ++line) template_start = config.find('\n', template_start) + 1;
  return "1;\r\n" + drop_files + ";\r\n" + base + ";\r\n" + config.substr(template_start);
}

class LongPaths : public ::testing::Test {
 public:  // the cases' steps reach them
  void SetUp() override {
    PrepareNode(node);
    // Five levels of 60 characters: past 45, 79 and 255 alike.
    deep = node.root();
    for (char c : std::string("abcde")) deep += "/" + std::string(59, c) + "_";
    fs::create_directories(deep);
    ASSERT_GT(deep.size(), 300u);
  }
  NodeDirectory node;
  std::string deep;
};

TEST_F(LongPaths, EveryPathTheDoorIsGivenIsKeptWhole) {
  struct Case {
    const char* name;
    std::function<void(LongPaths&, DoorOptions&)> prepare;
  };
  const Case cases[] = {
      {"QUICK", [](LongPaths& t, DoorOptions& o) { o.environment = {{"QUICK", t.deep}}; }},
      {"RASEM", [](LongPaths&, DoorOptions&) {}},
      {"drop files in line 2 of VANTRELL.CFG",
       [](LongPaths& t, DoorOptions&) {
         for (const char* file : {"DOOR.SYS", "EXITINFO.BBS"}) fs::rename(t.node.File(file), t.deep + "/" + file);
         t.node.Write("VANTRELL.CFG", ConfigWith(t.node, t.deep, "msgbase"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorOptions options = CallerOptions(node);
    options.screen = SysopScreen::None;
    options.environment.emplace_back("RASEM", deep);
    c.prepare(*this, options);
    DoorProcess door(node, options);
    ASSERT_TRUE(EnterInColor(door)) << door.StandardError();
    door.Send("Q");
    EXPECT_EQ(door.WaitExit(), 0);
  }
  // The conversion back wrote the host's layout where the drop files are.
  EXPECT_TRUE(fs::exists(deep + "/EXITINFO.BBS"));
  EXPECT_FALSE(node.Exists("EXITINFO.BBS"));
}

TEST_F(LongPaths, LogsAndAnnouncementsGoWhereTheLongPathsSay) {
  fs::copy(node.File("msgbase"), deep + "/msgbase");
  node.Write("VANTRELL.CFG", ConfigWith(node, ".", deep + "/msgbase"));
  const hudson_test::HudsonBase before = hudson_test::ReadHudsonBase(deep + "/msgbase");
  DoorOptions options = CallerOptions(node);
  options.screen = SysopScreen::None;
  options.environment.emplace_back("MX_HOME", deep);
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  ASSERT_TRUE(FillHarborLights(door));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Is it OK to post BBS into message base? (Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.HangUp();
  EXPECT_EQ(door.WaitExit(), 1);

  const hudson_test::HudsonBase after = hudson_test::ReadHudsonBase(deep + "/msgbase");
  EXPECT_TRUE(after.problems.empty());
  EXPECT_EQ(after.TotalMsgs, before.TotalMsgs + 1);
  EXPECT_TRUE(fs::exists(deep + "/Vant01.ERR"));
  EXPECT_FALSE(node.Exists("Vant01.ERR"));
}

}  // namespace
}  // namespace e2e
