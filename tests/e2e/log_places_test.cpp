// The door installed where its user cannot write (PREFIX/bin) and started
// without MX_HOME, as a host starts it for a caller: its logs go to the door's
// own directory, and the BBS still gets the ending's own exit code.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"


namespace e2e {
namespace {

namespace fs = std::filesystem;

class LogPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    // The program directory: writable by nobody but root.
    bin = node.root() + "/bin";
    fs::create_directory(bin);
    fs::copy_file(DoorBinary(), bin + "/vantrell");
    options = CallerOptions(node);
    options.program = bin + "/vantrell";
    options.screen = SysopScreen::None;
    options.environment.emplace_back("MX_HOME", "");
    if (geteuid() == 0) {
      // Root writes anywhere: the door runs as an ordinary user instead, in a
      // node directory that user may write.
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to run the door as";
      options.user = {{nobody->pw_uid, nobody->pw_gid}};
      fs::permissions(node.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
      for (const auto& entry : fs::recursive_directory_iterator(node.path()))
        fs::permissions(entry.path(), fs::perms::all);
      fs::permissions(node.path(), fs::perms::all);
    } else {
      fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec);
    }
  }

  void TearDown() override {
    std::error_code ignored;
    fs::permissions(bin, fs::perms::owner_all, ignored);
  }

  NodeDirectory node;
  std::string bin;
  DoorOptions options;
};

TEST_F(LogPlaces, EndingsKeepTheirCodeAndLogBesideTheDoor) {
  struct Case {
    const char* name;
    void (*prepare)(const NodeDirectory& node);
    bool hang_up;  // the caller hangs up at the display-mode question
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {"no DOOR.SYS", [](const NodeDirectory& node) { node.Remove("DOOR.SYS"); }, false, 4, "Cannot Find Door.Sys"},
      {"hang-up", [](const NodeDirectory& node) { node.Write("DOOR.SYS", GapDoorSys()); }, true, 1, "Carrier Lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.Remove("Vant01.ERR");
    c.prepare(node);
    DoorProcess door(node, options);
    if (c.hang_up) {
      ASSERT_TRUE(door.WaitFor("Select: "));
      door.HangUp();
    }
    EXPECT_EQ(door.WaitExit(), c.code) << door.StandardError();
    EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{c.reason});
    EXPECT_FALSE(fs::exists(bin + "/Vant01.ERR"));
    EXPECT_EQ(door.StandardError(), "");
  }
}

}  // namespace
}  // namespace e2e
