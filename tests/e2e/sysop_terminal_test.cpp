// The sysop's own terminal as `make run` meets it: the door in local mode on
// the terminal it was started from, also when that terminal belongs to
// another user (a shell reached by su -) or the locale says nothing of its
// characters (LANG unset, as after su - or env -i).
#include <pwd.h>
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

// The small square of the start-up banner: code page 437 FEh, and its glyph.
constexpr std::string_view kSquareCp437 = "\xFE";
constexpr std::string_view kSquareUtf8 = "\xE2\x96\xA0";

// A node for a local call that any user may enter and write.
void PrepareLocalNode(const NodeDirectory& node) {
  PrepareNode(node, {.port = "COM0:"});
  fs::permissions(node.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  for (const auto& entry : fs::recursive_directory_iterator(node.path())) fs::permissions(entry.path(), fs::perms::all);
  fs::permissions(node.path(), fs::perms::all);
}

// The sysop answers the display-mode question and quits from the menu. The
// local screen is drawn as changes to it, the menu's words apart: its date
// line shows it is there.
void PlayAndQuit(DoorProcess& door) {
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("C");
  ASSERT_TRUE(door.WaitFor("Today is"));
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

// The terminal is root's (the test opened it) and the door runs as nobody,
// who may not open it by its name: the door draws through the descriptors it
// was given and reads the sysop's keys there.
TEST(SysopTerminal, ATerminalOfAnotherUserIsStillTheScreenAndKeyboard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the terminal to another user";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "no user nobody or no runuser";
  NodeDirectory node;
  PrepareLocalNode(node);
  const std::string program = node.root() + "/vantrell";
  fs::copy_file(DoorBinary(), program);
  auto door = DoorProcess::OnTerminal(node, {"/usr/sbin/runuser", "-u", "nobody", "--", program, "/N1"},
                                      {{"QUICK", node.path()}, {"MX_HOME", node.path()}});
  PlayAndQuit(*door);
  EXPECT_NE(door->Received().find(kSquareUtf8), std::string::npos);
}

// With no locale the door asks the terminal, as it asks a caller's: the
// answer decides how code page 437 is drawn.
TEST(SysopTerminal, WithoutALocaleTheTerminalsAnswerDecidesTheCharacters) {
  struct Case {
    const char* name;
    const char* answer;  // the cursor's position after the probe's e acute
    std::string_view drawn, not_drawn;
  };
  const Case cases[] = {
      {"one column: UTF-8", "\x1b[1;2R", kSquareUtf8, kSquareCp437},
      {"two columns: code page 437", "\x1b[1;3R", kSquareCp437, kSquareUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDirectory node;
    PrepareLocalNode(node);
    auto door = DoorProcess::OnTerminal(node, {DoorBinary(), "/N1"},
                                        {{"LANG", ""}, {"QUICK", node.path()}, {"MX_HOME", node.path()}});
    ASSERT_TRUE(door->WaitFor("\xC3\xA9"));
    door->Send(c.answer);
    PlayAndQuit(*door);
    EXPECT_NE(door->Received().find(c.drawn), std::string::npos);
    EXPECT_EQ(door->Received().find(c.not_drawn), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
