/*
 * Feeds argument lists and environment variables to KitStartup and checks what it leaves in the
 * global Session and Console, on the screen and on the test clock. Later tests call the directory
 * helpers CheckDirectory and GetSysDir directly. Endings are compared as text, "returned" or "exit
 * 6", so a case that ends the door can sit in a table beside those that return. Session and the
 * environment outlive a single call, so the looping tests put back what they depend on before each
 * row.
 */
#include "lifecycle/startup.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console_state.h"
#include "platform/system_info.h"
#include "session/door_session.h"
#include "tests/support/kit_fixture.h"

using namespace vantrell;

namespace {

// The door's start-up with the arguments after the program name.
void StartWith(std::vector<const char*> arguments) {
  // KitStartup takes a count and an array as main does, so the program name must fill slot 0:
  // {"/N3"} is passed as two entries. The vector adds no null pointer after the last argument, so
  // the count is the only limit.
  arguments.insert(arguments.begin(), "vantrell");
  KitStartup(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

class StartupTest : public KitTest {};

TEST_F(StartupTest, CommandLineAndEnvironment) {
  // The RASEM rows "semaphores\" and "SEMAPHORES" both have to find this one directory, which
  // needs the backslash accepted and the case ignored. "missing" is not created, hence exit 6.
  std::filesystem::create_directories(dir_ / "semaphores");
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::pair<const char*, const char*>> environment;
    std::string ending;
    // A node number is zero-filled to three characters and cut after the third, so 7 gives "007"
    // and 1234 gives "123". A bare "/n" leaves it empty.
    const char* node;
    bool debug;
    bool buffers;
  };
  // Between two /N switches the later wins, but --node beats a /N that follows it. The /debug
  // switch is matched in all-lower or all-upper case, not as "/Debug". MX_DEBUG set to OFF does
  // not cancel the switch, and OUTBUFF needs "on", not "YES".
  const Case cases[] = {
      {{}, {}, "returned", "001", false, false},
      {{"/N7"}, {}, "returned", "007", false, false},
      {{"/n12"}, {}, "returned", "012", false, false},
      {{"/N1234"}, {}, "returned", "123", false, false},
      {{"/n"}, {}, "returned", "", false, false},
      {{"/N5", "/n9"}, {}, "returned", "009", false, false},
      {{"/debug"}, {}, "returned", "001", true, false},
      {{"/DEBUG"}, {}, "returned", "001", true, false},
      {{"/Debug", "-debug", ""}, {}, "returned", "001", false, false},
      // A long option's value is no switch, however it begins.
      {{"--dropfile", "/nodes/3/door.sys", "--home", "/nix"}, {}, "returned", "001", false, false},
      {{"--node", "7", "/N3"}, {}, "returned", "007", false, false},
      {{"--debug"}, {}, "returned", "001", true, false},
      {{}, {{"MX_DEBUG", "on"}}, "returned", "001", true, false},
      {{"/debug"}, {{"MX_DEBUG", "OFF"}}, "returned", "001", true, false},
      {{}, {{"OUTBUFF", "on"}}, "returned", "001", false, true},
      {{}, {{"OUTBUFF", "YES"}}, "returned", "001", false, false},
      {{}, {{"RASEM", "semaphores\\"}}, "returned", "001", false, false},
      {{}, {{"RASEM", "SEMAPHORES"}}, "returned", "001", false, false},
      {{}, {{"RASEM", "missing"}}, "exit 6", "001", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + testing::PrintToString(c.environment));
    // The environment belongs to the whole process, so without this an MX_DEBUG from one row would
    // still turn debugging on in the next.
    for (const char* variable : {"MX_DEBUG", "OUTBUFF", "RASEM"}) unsetenv(variable);
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    // A fresh session keeps a node or flag set by the previous row from satisfying the checks
    // below.
    Session = DoorSession{};
    // EndingOf turns an exit into text, so the checks after it also run for the row that ends with
    // exit 6.
    EXPECT_EQ(EndingOf([&] { StartWith(c.arguments); }), c.ending);
    EXPECT_EQ(Session.NodeText, c.node);
    EXPECT_EQ(Session.DebugOn, c.debug);
    EXPECT_EQ(Session.OutputBuffers, c.buffers);
  }
}

TEST_F(StartupTest, SetsTheDefaultsShowsTheBannerAndInstallsTheExitProcedure) {
  // These leftovers differ from the defaults expected below, so a member that start-up failed to
  // set would show up.
  Session.UserName = "Left Over";
  Session.LogPrefix = "Old";
  Session.MinutesLeft = 99;
  Session.ExitPath = "/somewhere";
  Console.StatusPage = 4;
  StartWith({"/N3"});

  EXPECT_EQ(Session.HomeDir, Home());
  EXPECT_EQ(Session.NodeText, "003");
  EXPECT_EQ(Session.UserName, "");
  EXPECT_EQ(Session.ExitPath, "");
  EXPECT_EQ(Session.LogPrefix, "ERROR");
  EXPECT_EQ(Session.MinutesLeft, 5);
  EXPECT_TRUE(Session.LocalMode);
  EXPECT_TRUE(Session.UseExitInfo);
  EXPECT_EQ(Console.StatusPage, 1);
  EXPECT_NE(Console.IdleHook, nullptr);
  EXPECT_EQ(Session.StartDate, "01-08-94");
  EXPECT_EQ(Session.StartTime, "12:00:00");
  EXPECT_TRUE(Session.ShareLoaded);
  // The text is cut to 30 characters. "Linux " takes 6 of them, which is why the banner below
  // shows at most 24 characters of the kernel release.
  EXPECT_EQ(OsText.view(), ("Linux " + KernelRelease()).substr(0, 30));
  EXPECT_EQ(clock_.SleptMs(), 1000u);

  EXPECT_EQ(ScreenText(),
            "\n"
            "\xFE>>> Compiled Using Morrix 4.1/bA Jan 8, 1994\n"
            "\xFE    Linux " + KernelRelease().substr(0, 24) + "\n");
  EXPECT_EQ(harness.AttrAt(2, 1), 0x0F);

  // The exit procedure is in place and calls the application's hook.
  static int hook_calls;
  // The counter is static so that the hook, a lambda without captures, can reach it. Setting it to
  // zero here keeps a repeated run in the same process from starting with an old count.
  hook_calls = 0;
  Session.ExitHook = [] { ++hook_calls; };
  EXPECT_EQ(RunDoorProgram([] { EndDoor(3); }), 3);
  EXPECT_EQ(hook_calls, 1);
  // Debugging was off, so no debug file may appear. Its name would carry the node, 003.
  EXPECT_FALSE(Exists("DEBUG003.MXD"));
}

TEST_F(StartupTest, DebuggingIsAnnouncedAndWaitsTwoSecondsMore) {
  StartWith({"/debug"});
  // The usual pause of 1000 ms plus 2000 ms for the debugging notice.
  EXPECT_EQ(clock_.SleptMs(), 3000u);
  EXPECT_TRUE(Exists("DEBUG001.MXD"));
}

TEST_F(StartupTest, WithoutALocalScreenTheStartUpDoesNotPause) {
  // This has to come before start-up, which pauses while it runs. With a screen, /debug would
  // sleep 3000 ms.
  harness.Headless();
  StartWith({"/debug"});
  EXPECT_EQ(clock_.SleptMs(), 0u);
  EXPECT_NE(ScreenText().find("Compiled Using"), std::string::npos);  // kept for a later viewer
}

TEST_F(StartupTest, CheckDirectoryReturnsTheDirectoryWithOneSeparator) {
  std::filesystem::create_directories(dir_ / "Node1");
  struct Case {
    const char* dir;
    const char* result;
  };
  // A trailing backslash becomes a slash and an existing slash is not doubled. The result keeps
  // the caller's spelling, so "node1\" gives "node1/" although the directory is Node1.
  const Case cases[] = {
      {"Node1", "Node1/"}, {"Node1/", "Node1/"}, {"node1\\", "node1/"}, {"", "/"}, {".", "./"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(CheckDirectory(c.dir), c.result);
    // The working directory must be unchanged after each call, since the next relative name is
    // looked up from it.
    EXPECT_EQ(std::filesystem::current_path(), dir_);
  }
  std::string absolute = (dir_ / "Node1").string();
  EXPECT_EQ(CheckDirectory(absolute), absolute + "/");
}

TEST_F(StartupTest, CheckDirectoryEndsTheDoorForADirectoryThatCannotBeEntered) {
  // With debugging on, the error goes to the debug file as well as to the screen. Both show the
  // name without its trailing backslash.
  Session.DebugOn = true;
  EXPECT_EQ(EndingOf([] { CheckDirectory("NoSuchDir\\"); }), "exit 6");
  EXPECT_EQ(ScreenText(), "A Directory Change error has occured trying to locate\nNoSuchDir\n");
  EXPECT_EQ(MaskTimes(ReadFile("DEBUG001.MXD")), " % MM-DD-YY  HH:MM:SS.hh   Error Locating : NoSuchDir\r\n");
  EXPECT_EQ(clock_.SleptMs(), 4000u);
  EXPECT_EQ(std::filesystem::current_path(), dir_);
}

TEST_F(StartupTest, GetSysDirWarnsWhenTheHostsVariableIsMissing) {
  std::filesystem::create_directories(dir_ / "ra");
  struct Case {
    BbsType host;
    std::vector<std::pair<const char*, const char*>> environment;
    std::string ending;
    const char* result;
    // A missing variable resets the host to BbsTypeNone. SBBS117 keeps its kind and gives no
    // warning, and a directory that cannot be entered ends the door before the kind changes.
    BbsType host_after;
    std::string screen;
  };
  const std::string warning_ra =
      "\xFE WARNING!  Environment Variable RA is not set.\n\xFE Multi-Node FUNCTIONs have been disabled!\n";
  const std::string warning_quick =
      "\xFE WARNING!  Environment Variable QUICK is not set.\n\xFE Multi-Node FUNCTIONs have been disabled!\n";
  // Each host is served by its own variable: RA110 with just QUICK set still warns about RA.
  const Case cases[] = {
      {BbsType::BbsTypeNone, {{"RA", "ra"}}, "returned", "./", BbsType::BbsTypeNone, ""},
      {BbsType::RA200, {{"RA", "ra\\"}}, "returned", "ra/", BbsType::RA200, ""},
      {BbsType::RA110, {{"QUICK", "ra"}}, "returned", "./", BbsType::BbsTypeNone, warning_ra},
      {BbsType::QBBS276, {}, "returned", "./", BbsType::BbsTypeNone, warning_quick},
      {BbsType::SBBS117, {}, "returned", "./", BbsType::SBBS117, ""},
      {BbsType::QBBS280, {{"QUICK", "nowhere"}}, "exit 6", "", BbsType::QBBS280,
       "A Directory Change error has occured trying to locate\nnowhere\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.host));
    unsetenv("RA");
    unsetenv("QUICK");
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    // Clears the previous row's output, so the screen can be compared as a whole.
    Local().Reset();
    Session.HostKind = c.host;
    // Stays empty when GetSysDir ends the door, because the assignment is never reached. That is
    // the "" expected in the exit 6 row.
    Text result;
    EXPECT_EQ(EndingOf([&] { result = GetSysDir(); }), c.ending);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Session.HostKind, c.host_after);
    EXPECT_EQ(ScreenText(), c.screen);
  }
}
