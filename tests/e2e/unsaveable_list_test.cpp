// A list the door cannot save, found out at start: Add says at once that
// the list takes no new boards and the menu comes back, and Vant01.ERR names
// what is in the way. A file that fails later, while the door runs, is named
// in Vant01.LOG with its run-time error.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Board 0: no EXITINFO.BBS to convert (and write) in the node.
constexpr std::string_view kNoBoardConfig = "0;\r\n.;\r\nmsgbase;\r\n\"\"\r\n";

// The whole file; empty when it is not there.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class UnsaveableList : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    node.Write("VANTRELL.CFG", kNoBoardConfig);
    home = node.root() + "/home";
    fs::create_directory(home);
    fs::permissions(home, fs::perms::all);
    options = CallerOptions(node);
    options.screen = SysopScreen::None;
    options.environment.emplace_back("MX_HOME", home);
    // Root may write anywhere: the door runs as "nobody" then.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to run the door as";
      options.user = {{nobody->pw_uid, nobody->pw_gid}};
      fs::permissions(node.root(), fs::perms::owner_all | fs::perms::others_exec);
    }
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& dir : {node.path(), shared})
      if (!dir.empty()) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  NodeDirectory node;
  std::string home;
  std::string shared;  // a directory of the list's own, for a list reached by a link
  DoorOptions options;
};

TEST_F(UnsaveableList, AddTakesNoBoardAndTheErrorLogSaysWhy) {
  const fs::perms read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec;
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // what the log must name
  };
  const Case cases[] = {
      {"the node directory is read-only",
       [&] {
         fs::permissions(node.path(), read_only);
         return node.path() + "/: Permission denied";
       }},
      {"VANTRELL.LCK may not be written",
       [&] {
         fs::permissions(node.path(), fs::perms::all);
         node.Write("VANTRELL.LCK", "");
         fs::permissions(node.File("VANTRELL.LCK"), fs::perms::owner_read | fs::perms::others_read);
         if (geteuid() != 0) fs::permissions(node.File("VANTRELL.LCK"), fs::perms::none);
         return node.File("VANTRELL.LCK") + ": Permission denied";
       }},
      {"the list is a link into a read-only directory",
       [&] {
         node.Remove("VANTRELL.LCK");
         shared = node.root() + "/shared";
         fs::create_directory(shared);
         fs::copy_file(node.File("VANTRELL.DAT"), shared + "/VANTRELL.DAT");
         fs::permissions(shared + "/VANTRELL.DAT", fs::perms::all);
         fs::permissions(shared, read_only);
         node.Link("VANTRELL.DAT", shared + "/VANTRELL.DAT");
         return shared + "/: Permission denied";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(home + "/Vant01.ERR");
    const std::string blocker = c.prepare();
    const std::string list = Contents(node.File("VANTRELL.DAT"));
    DoorProcess door(node, options);
    ASSERT_TRUE(EnterInColor(door));
    door.Send("A");
    ASSERT_TRUE(door.WaitFor("The BBS list takes"));
    ASSERT_TRUE(door.WaitFor("no new boards now."));
    ASSERT_TRUE(door.WaitFor(kMenuShown));
    EXPECT_EQ(door.ReceivedText().find("Name of BBS: "), std::string::npos);
    door.Send("Q");
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_EQ(Contents(node.File("VANTRELL.DAT")), list);
    const std::string log = Contents(home + "/Vant01.ERR");
    EXPECT_NE(log.find("   VANTRELL.DAT cannot be saved, so the list takes no new boards: " + blocker + "\r\n"),
              std::string::npos)
        << log;
  }
}

// The list disappears while the caller fills the form: the save's run-time
// error ends the door as before, and Vant01.LOG names the file it failed on.
TEST_F(UnsaveableList, ARunTimeErrorOnAFileNamesItInTheLog) {
  fs::permissions(node.path(), fs::perms::all);
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  ASSERT_TRUE(FillHarborLights(door));
  node.Remove("VANTRELL.DAT");
  door.Send("Y");
  EXPECT_EQ(door.WaitExit(), 2);
  const std::string log = Contents(home + "/Vant01.LOG");
  EXPECT_NE(log.find("   DOS ERROR : File not found\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   File : " + node.File("VANTRELL.DAT") + "\r\n\r\n"), std::string::npos) << log;
  EXPECT_EQ(Contents(home + "/Vant01.ERR"), "");
}

}  // namespace
}  // namespace e2e
