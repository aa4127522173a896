#include "app/door_program.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/bbs_list.h"
#include "console/console_state.h"
#include "lifecycle/exit_procedure.h"
#include "tests/support/kit_fixture.h"

using namespace vantrell;

namespace {

const std::string kExample = VANTRELL_SOURCE_DIR "/example/";

// A caller on the other end of a socket the door is handed (MX_COMM=socket:N),
// reading everything the door sends while it runs, as a terminal would.
class SocketCaller {
 public:
  SocketCaller() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    setenv("MX_COMM", ("socket:" + std::to_string(ends_[0])).c_str(), 1);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        pollfd readable{ends_[1], POLLIN, 0};
        int ready = poll(&readable, 1, 10);
        if (ready > 0) {
          ssize_t n = read(ends_[1], buffer, sizeof buffer);
          if (n <= 0) return;
          std::lock_guard<std::mutex> hold(mutex_);
          received_.append(buffer, static_cast<std::size_t>(n));
        } else if (stop_) {
          return;
        }
      }
    });
  }
  ~SocketCaller() {
    Stop();
    close(ends_[0]);
    close(ends_[1]);
  }
  void Types(std::string_view keys) {
    EXPECT_EQ(write(ends_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything the door sent; call after the door has ended.
  std::string Received() {
    Stop();
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
  }

 private:
  void Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  int ends_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
};

std::string DoorSys(const std::string& port) {
  std::string text;
  for (const char* line : {"", "2400", "8", "1", "2400", "Y", "N", "Y", "Y", "A CALLER", "TOWN", "", "", "", "10", "1",
                           "01-01-94", "600", "10", "GR", "24"})
    text += (*line == '\0' && text.empty() ? port : std::string(line)) + "\r\n";
  return text;
}

class DoorProgramTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    unsetenv("MX_COMM");
    for (const char* name : {"vantrell.ans", "menu.ans"}) std::filesystem::copy_file(kExample + name, dir_ / name);
    WriteFile("DOOR.SYS", DoorSys("COM1:"));
    WriteFile("VANTRELL.CFG", Lines({"0;", ".;", "msgbase;", "\"\""}));
    BbsEntry board;
    board.Name = "Copper Kettle";
    WriteFile("VANTRELL.DAT", FormatBbsLine(board));
    SetCommandLine(1, kArguments);
    BbsList.Clear();
  }
  void TearDown() override {
    unsetenv("MX_COMM");
    BbsList.Clear();
    KitTest::TearDown();
  }
  // How often the menu's first words went out.
  static int MenusIn(const std::string& sent) {
    int count = 0;
    for (std::size_t at = sent.find("VANTRELL 2.0"); at != std::string::npos; at = sent.find("VANTRELL 2.0", at + 1))
      ++count;
    return count;
  }
  static constexpr const char* kArguments[] = {"vantrell", nullptr};
};

TEST_F(DoorProgramTest, AsciiIsRefusedBeforeTheListIsRead) {
  std::filesystem::remove(dir_ / "VANTRELL.DAT");
  SocketCaller caller;
  caller.Types("a");
  EXPECT_EQ(RunDoorProgram(VantrellProgram), 0);
  const std::string received = caller.Received();
  EXPECT_NE(received.find("A> ASCII"), std::string::npos);
  EXPECT_NE(received.find("Sorry, but this program requires graphics."), std::string::npos) << received;
  EXPECT_EQ(received.find("Fossil"), std::string::npos);
}

// Hosts with JAM areas write no EXITINFO.BBS: the door then runs without it;
// with a Hudson base a missing one still ends the door.
TEST_F(DoorProgramTest, AMissingExitInfoIsOnlyAnEndingBesideAHudsonBase) {
  struct Case {
    const char* base_line;
    bool exit_info;
    int code;
    bool uses_exit_info;
  };
  for (const Case& c : {Case{"jam:ads;", false, 0, false}, Case{"jamecho:+ads;", false, 0, false},
                        Case{"msgbase;", false, 5, true}, Case{"jam:ads;", true, 0, true}}) {
    SCOPED_TRACE(std::string(c.base_line) + (c.exit_info ? " with EXITINFO.BBS" : ""));
    Session.UseExitInfo = true;
    Session.ExitInfoConverted = false;
    WriteFile("VANTRELL.CFG", Lines({"1;", ".;", c.base_line, "\"\""}));
    std::filesystem::remove(dir_ / "EXITINFO.BBS");
    if (c.exit_info) std::filesystem::copy_file(kExample + "EXITINFO.BBS", dir_ / "EXITINFO.BBS");
    SocketCaller caller;
    caller.Types("a");
    EXPECT_EQ(RunDoorProgram(VantrellProgram), c.code);
    EXPECT_EQ(Session.UseExitInfo, c.uses_exit_info);
    if (c.exit_info) EXPECT_EQ(ReadFile("EXITINFO.BBS").size(), std::filesystem::file_size(kExample + "EXITINFO.BBS"));
  }
}

TEST_F(DoorProgramTest, TitleThenTheMenuUntilQ) {
  SocketCaller caller;
  caller.Types("c" "x1\r" "l" "\r" "q" "z");
  const std::uint64_t slept = harness.clock().SleptMs();
  EXPECT_EQ(RunDoorProgram(VantrellProgram), 0);
  const std::string received = caller.Received();
  EXPECT_NE(received.find("Welcome aboard, A Caller"), std::string::npos);
  EXPECT_EQ(MenusIn(received), 2);
  EXPECT_NE(received.find("Press <ENTER> to continue"), std::string::npos);
  EXPECT_GE(harness.clock().SleptMs() - slept, 1000u);
  EXPECT_EQ(Session.NodeText, "01");
  EXPECT_FALSE(Session.UseExitInfo);
  EXPECT_EQ(BbsList.Count(), 1);
}

TEST_F(DoorProgramTest, EachCommandReturnsToAFreshMenu) {
  harness.Remote(DisplayMode::Color);
  Session.UseExitInfo = false;
  Session.MinutesLeft = 60;
  LoadBbsList();
  struct Case {
    const char* keys;
    int menus;
  };
  const Case cases[] = {
      {"q", 1}, {"Q", 1}, {"9\r\x1b lxq", 2}, {"f\rq", 2}, {"sn" "a\r" "\r" "q", 2}, {"LxlxQ", 3},
      // Cursor up in both of its forms ends in A, the add command, as bytes.
      {"\x1b[A\x1bOA\x1b[Dq", 1},
  };
  for (const Case& c : cases) {
    harness.TakeSent();
    harness.CallerTypes(std::string(c.keys) + "x");
    EXPECT_EQ(EndingOf(MainMenu), "returned") << c.keys;
    EXPECT_EQ(harness.connection().input, "x") << c.keys;
    harness.connection().input.clear();
    EXPECT_EQ(MenusIn(harness.TakeSent()), c.menus) << c.keys;
  }
}

TEST_F(DoorProgramTest, NoPortMeansNoDoor) {
  setenv("MX_COMM", "nothing-of-the-kind", 1);
  EXPECT_EQ(RunDoorProgram(VantrellProgram), kLineNotOpened);
  EXPECT_FALSE(Console.FossilPresent);
  EXPECT_EQ(Local().Beeps(), 1);
}

TEST_F(DoorProgramTest, ALocalCallNeedsNoPort) {
  WriteFile("DOOR.SYS", DoorSys("COM0:"));
  unsetenv("MX_COMM");
  harness.SysopTypes("a");
  EXPECT_EQ(RunDoorProgram(VantrellProgram), 0);
  EXPECT_EQ(Local().Beeps(), 0);
  EXPECT_TRUE(Session.LocalMode);
}

// A host that writes no EXITINFO.BBS with a board set: the sysop is told what
// to do on the screen and in the debug log, and the door ends as before.
TEST_F(DoorProgramTest, WithABoardAndNoExitInfoTheSysopIsToldWhatToDo) {
  WriteFile("VANTRELL.CFG", Lines({"1;", ".;", "msgbase;", "\"\""}));
  Session.DebugOn = true;
  setenv("MX_DEBUG", "on", 1);
  EXPECT_EQ(RunDoorProgram(VantrellProgram), 5);
  const std::string screen = ScreenText();
  const std::string log = ReadFile("DEBUG01.MXD");
  for (const char* line : {"No EXITINFO.BBS in the drop file directory: announcements need it.",
                           "Set line 1 of VANTRELL.CFG to 0 (no announcements) to run without it,",
                           "or use a message base that needs no EXITINFO.BBS."}) {
    EXPECT_NE(screen.find(line), std::string::npos) << screen;
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  unsetenv("MX_DEBUG");
}

// A line the sysop names is used even when DOOR.SYS says COM0: (Unix hosts
// write it for a caller on standard input and output); one that cannot be
// opened is said to be so instead of running a local session unseen.
TEST_F(DoorProgramTest, ANamedLineWinsOverCom0) {
  WriteFile("DOOR.SYS", DoorSys("COM0:"));
  setenv("MX_COMM", "nothing-of-the-kind", 1);
  EXPECT_EQ(RunDoorProgram(VantrellProgram), kLineNotOpened);
  EXPECT_EQ(Local().Beeps(), 1);
  EXPECT_FALSE(Session.LocalMode);
  unsetenv("MX_COMM");
}

}  // namespace
