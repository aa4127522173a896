// Whole sessions of the real door: a caller on an inherited socket, a pty,
// standard input and output, or a TCP connection the door opens, answers the display-mode question, uses the menu and
// quits; the exit code and the files left behind are what a BBS relies on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/caller_screen.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"

namespace e2e {
namespace {

class DoorLines : public ::testing::TestWithParam<CallerLine> {
 protected:
  void SetUp() override { PrepareNode(node); }
  NodeDirectory node;
};

std::string LineName(const ::testing::TestParamInfo<CallerLine>& info) {
  switch (info.param) {
    case CallerLine::Socket: return "Socket";
    case CallerLine::Pty: return "Pty";
    case CallerLine::Stdio: return "Stdio";
    case CallerLine::StdioPackets: return "StdioPackets";
    case CallerLine::Tcp: return "Tcp";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Lines, DoorLines,
                         ::testing::Values(CallerLine::Socket, CallerLine::Pty, CallerLine::Stdio, CallerLine::Tcp),
                         LineName);

TEST_P(DoorLines, AsciiAnswerIsRefusedWithoutOpeningTheList) {
  node.Remove("VANTRELL.DAT");  // the refusal must come before the list is read
  DoorProcess door(node, CallerOptions(node, GetParam()));
  ASSERT_TRUE(door.WaitFor("Please select one of the following display choices: \r\n"));
  ASSERT_TRUE(door.WaitFor("A> ASCII characters only - no colors or graphics\r\n"));
  ASSERT_TRUE(door.WaitFor("C> Color graphics - colors and graphics\r\n"));
  ASSERT_TRUE(door.WaitFor("M> Mono graphics - graphics but no colors\r\n"));
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("x1\r");  // not a choice: ignored without echo
  door.Send("a");
  ASSERT_TRUE(door.WaitFor("A\r\nSorry, but this program requires graphics."));
  ASSERT_TRUE(door.WaitFor("Returning to "));
  ASSERT_TRUE(door.WaitFor("Bbs\r\n"));
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_FALSE(node.Exists("Vant01.ERR"));
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_FALSE(node.Exists("EXITINFO.276"));
  EXPECT_EQ(door.StandardError(), "");
}

TEST_P(DoorLines, QuitReturnsToTheBbsAndLeavesItsFilesAsFound) {
  const std::string list = *node.Read("VANTRELL.DAT");
  DoorOptions options = CallerOptions(node, GetParam());
  // A door on standard input and output often runs without a sysop's screen.
  if (GetParam() == CallerLine::Stdio) options.screen = SysopScreen::None;
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  // Not menu keys: nothing happens; accented letters are no commands either.
  door.Send("7\r?\x83\x85\xa0");
  door.Send("q");
  ASSERT_TRUE(door.WaitFor("Returning to "));
  ASSERT_TRUE(door.WaitFor("Bbs\r\n"));
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_FALSE(node.Exists("Vant01.ERR"));
  EXPECT_FALSE(node.Exists("Vant01.LOG"));
  EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_FALSE(node.Exists("EXITINFO.276"));
  if (options.screen == SysopScreen::Pty) {
    // The status rows name the caller, and the terminal is given back with
    // its cursor shown.
    EXPECT_NE(door.Screen().find(" Jane Caller of Salem, Ma at 38400 Bps "), std::string::npos)
        << Printable(door.Screen());
    EXPECT_TRUE(door.Screen().ends_with("\x1b[?25h")) << Printable(door.Screen().substr(door.Screen().size() - 40));
  }
}

// Each screen goes to the caller in one write: the display-mode question
// (its clear, the lines and their line ends) and the quit screen, like
// every other screen.
TEST(CallerWrites, TheQuestionAndTheQuitScreenLeaveInOneWriteEach) {
  NodeDirectory node;
  PrepareNode(node);
  DoorProcess door(node, CallerOptions(node, CallerLine::StdioPackets));
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.WaitQuiet(200ms);
  EXPECT_EQ(door.Writes().size(), 1u) << Printable(door.Received());
  EXPECT_TRUE(door.Received().ends_with("Select: ")) << Printable(door.Received());
  door.Send("c");
  ASSERT_TRUE(door.WaitFor(std::string(kMenuShown)));
  door.WaitQuiet(200ms);
  const std::size_t before_quit = door.Writes().size();
  const std::size_t quit_starts = door.Received().size();
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_EQ(door.Writes().size(), before_quit + 1)
      << Printable(door.Received().substr(quit_starts));
  EXPECT_TRUE(door.Received().ends_with("Bbs\r\n\r\n")) << Printable(door.Received().substr(quit_starts));
}

// The sysop's screen and keyboard: the session mirrored above the status
// rows, function keys paging the rows without disturbing the caller, Ctrl-C
// ending the door as Ctrl-Break.
TEST(SysopKeys, PageTheStatusRowsAndCtrlCEndsTheDoor) {
  NodeDirectory node;
  PrepareNode(node);
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.WaitQuiet(200ms);
  // The sysop's screen mirrors the caller's in rows 1 to 23 (code page 437
  // there, UTF-8 glyphs here: both read as '?').
  const CallerScreen caller = ScreenOf(door.Received());
  ASSERT_TRUE(door.WaitForScreen([&](const std::string& drawn) {
    CallerScreen sysop = ScreenOf(drawn, true);
    for (int row = 1; row <= 23; ++row) {
      std::string expected = caller.Row(row);
      for (char& c : expected)
        if ((static_cast<unsigned char>(c) & 0x80) != 0) c = '?';
      if (sysop.Row(row) != expected) return false;
    }
    return true;
  })) << "caller:\n" << caller.Dump() << "sysop:\n" << ScreenOf(door.Screen(), true).Dump();
  const std::size_t caller_had = door.Received().size();
  // The status rows as the sysop's terminal shows them.
  auto status_row = [](int row, const std::string& text) {
    return [row, text](const std::string& drawn) { return ScreenOf(drawn, true).Row(row).find(text) != std::string::npos; };
  };
  door.SysopTypes("\x1bOQ");  // F2, as xterm sends it
  EXPECT_TRUE(door.WaitForScreen(status_row(24, " BBS Name:   Bbs")));
  EXPECT_TRUE(door.WaitForScreen(status_row(25, " Sysop Name: Sysop")));
  door.SysopTypes("\x1bOP");  // F1: the caller's page again
  EXPECT_TRUE(door.WaitForScreen(status_row(24, " Jane Caller of Salem, Ma at 38400 Bps")))
      << ScreenOf(door.Screen(), true).Dump();
  door.WaitQuiet(200ms);
  EXPECT_EQ(door.Received().size(), caller_had) << "the caller saw the sysop's keys";
  door.SysopTypes("\x03");
  EXPECT_EQ(door.WaitExit(), 255) << door.StandardError();
  EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{});
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
}

// A local call (COM0: in DOOR.SYS and no MX_COMM), as make run starts the
// door: the sysop's terminal is the only screen and keyboard, and the line is
// never touched.
TEST(LocalMode, TheSysopsKeyboardDrivesTheDoor) {
  NodeDirectory node;
  PrepareNode(node, {.port = "COM0:"});
  DoorOptions options = CallerOptions(node);
  options.comm_setting = "";
  DoorProcess door(node, options);
  auto shows = [](const std::string& text) {
    return [text](const std::string& drawn) { return ScreenOf(drawn, true).Dump().find(text) != std::string::npos; };
  };
  ASSERT_TRUE(door.WaitForScreen(shows("Select:")));
  door.SysopTypes("m");
  ASSERT_TRUE(door.WaitForScreen(shows(std::string(kMenuShown))));
  door.SysopTypes("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_EQ(door.Received(), "") << "a local session sent to the line";
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{});
}

// Each DOOR.SYS layout a BBS writes puts the caller on COM1: the session
// reaches the line and greets the caller by name.
struct DropFileLayout {
  const char* name;
  std::string contents;
};

void PrintTo(const DropFileLayout& layout, std::ostream* out) { *out << layout.name; }

// The lines of a drop file, CR LF each; lines not given are empty.
std::string Lines(int count, const std::vector<std::pair<int, std::string>>& given) {
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  for (const auto& [number, text] : given) lines[static_cast<std::size_t>(number - 1)] = text;
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

class DropFileLayouts : public ::testing::TestWithParam<DropFileLayout> {};

INSTANTIATE_TEST_SUITE_P(
    Layouts, DropFileLayouts,
    ::testing::Values(DropFileLayout{"GapPcBoard", GapDoorSys()},
                      DropFileLayout{"RemoteAccess200", Lines(31, {{1, "COM1"}, {2, "38400"}, {10, "Jane Caller"},
                                                                   {11, "Salem, MA"}, {15, "100"}, {19, "60"},
                                                                   {20, "GR"}})},
                      DropFileLayout{"RemoteAccess111",
                                     Lines(6, {{1, "JANE CALLER"}, {2, "1"}, {3, "38400"}, {4, "60"}, {5, "G"}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(DropFileLayouts, PutTheCallerOnTheLine) {
  NodeDirectory node;
  PrepareNode(node);
  node.Write("DOOR.SYS", GetParam().contents);
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  // The first watch tick takes one of the 60 minutes; a minute boundary
  // passed on the way to the menu takes another.
  const std::string& text = door.ReceivedText();
  EXPECT_TRUE(text.find("Hello, Jane Caller - you have 59 minutes left today.") != std::string::npos ||
              text.find("Hello, Jane Caller - you have 58 minutes left today.") != std::string::npos)
      << Printable(text.substr(0, 400));
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
}

}  // namespace
}  // namespace e2e
