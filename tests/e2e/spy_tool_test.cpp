// The real vantrell-spy beside a headless door: the listing, attached in a
// tmux pane (what the pane shows is what the sysop sees), a terminal too
// small, and a viewer of another user turned away by the socket's mode.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/ending_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A command's standard output (and error, when asked) and its exit code.
struct CommandRun {
  std::string output;
  int code = -1;
};

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), got);
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A tmux server of the test's own, one session of the given size.
class TmuxPane {
 public:
  TmuxPane(const std::string& command, int columns, int rows)
      : server_("vantrell-spy-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    // The pane stays after the command, with its exit code below what it
    // left on the screen.
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s spy " +
         Quoted(command + "; echo exit=$?; sleep 60"));
  }
  ~TmuxPane() { Tmux("kill-server"); }

  // The pane's text, one line per row.
  std::string Capture() { return RunCommand("tmux -L " + server_ + " capture-pane -p -t spy 2>/dev/null").output; }
  // Waits until the pane shows what ready looks for.
  bool WaitFor(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout = 10s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (ready(Capture())) return true;
      std::this_thread::sleep_for(100ms);
    }
    return ready(Capture());
  }
  bool Shows(std::string_view text) {
    return WaitFor([&](const std::string& pane) { return pane.find(text) != std::string::npos; });
  }
  // Keys by tmux's names (F2, C-]) or as text.
  void Keys(const std::string& keys) { Tmux("send-keys -t spy " + keys); }

 private:
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }
  void Tmux(const std::string& arguments) { RunCommand("tmux -L " + server_ + " " + arguments + " 2>&1"); }
  static inline int count_ = 0;
  std::string server_;
};

// The row (1-based) of a pane's text.
std::string PaneRow(const std::string& pane, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = pane.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return pane.substr(start, pane.find('\n', start) - start);
}

class SpyTool : public Endings {
 protected:
  void SetUp() override {
    Endings::SetUp();
    if (RunCommand("command -v tmux").code != 0) GTEST_SKIP() << "tmux is not installed (scripts/install-deps test)";
  }
  std::string SpyDir() const { return node.root() + "/spy"; }
  std::string Spy(const std::string& arguments) const {
    return std::string(VANTRELL_SPY_BINARY) + " --spy-dir " + SpyDir() + " " + arguments;
  }
  DoorOptions Headless() const {
    DoorOptions options = CallerOptions(node);
    options.screen = SysopScreen::None;
    options.environment.emplace_back("MX_SPY_DIR", SpyDir());
    return options;
  }
};

TEST_F(SpyTool, ListsAttachesSteersAndDetachesInARealTerminal) {
  DoorProcess door(node, Headless());
  ASSERT_TRUE(EnterInColor(door));

  CommandRun listing = RunCommand(Spy("") + " 2>&1");
  EXPECT_EQ(listing.code, 0);
  EXPECT_NE(listing.output.find("   1  Jane Caller"), std::string::npos) << listing.output;

  TmuxPane pane(Spy("1"), 80, 26);
  ASSERT_TRUE(pane.Shows(std::string(kMenuShown))) << pane.Capture();
  ASSERT_TRUE(pane.WaitFor([](const std::string& p) { return PaneRow(p, 25).find("Security:") != std::string::npos; }))
      << pane.Capture();
  EXPECT_NE(PaneRow(pane.Capture(), 26).find("Ctrl-] detaches"), std::string::npos) << pane.Capture();
  // The box drawing of the menu arrives as its glyphs.
  EXPECT_NE(pane.Capture().find("\xE2\x94\x80"), std::string::npos) << pane.Capture();

  pane.Keys("F2");
  EXPECT_TRUE(pane.WaitFor([](const std::string& p) { return PaneRow(p, 24).find("BBS Name:") != std::string::npos; }))
      << pane.Capture();
  pane.Keys("C-]");
  EXPECT_TRUE(pane.Shows("vantrell-spy: detached from node 1\nexit=0")) << pane.Capture();

  // Detaching left the door as it was: the caller goes on and quits.
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(RunCommand(Spy("")).output, "No node is running here.\n");
}

TEST_F(SpyTool, ATerminalBelowTheScreensSizeIsTold) {
  DoorProcess door(node, Headless());
  ASSERT_TRUE(EnterInColor(door));
  TmuxPane pane(Spy("1"), 70, 20);
  EXPECT_TRUE(pane.Shows("vantrell-spy: the terminal is 70 x 20, below 80 x 25\nexit=1")) << pane.Capture();
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

// As root the viewer runs as "nobody" (runuser): with the directories above
// the socket opened to others, the socket's own mode 0600 still refuses it.
TEST_F(SpyTool, AViewerOfAnotherUserIsRefusedByTheFileMode) {
  if (geteuid() != 0) GTEST_SKIP() << "running a viewer as another user needs root";
  if (RunCommand("command -v runuser").code != 0) GTEST_SKIP() << "runuser is not installed";
  DoorProcess door(node, Headless());
  ASSERT_TRUE(EnterInColor(door));
  for (const std::string& dir : {node.root(), SpyDir()})
    fs::permissions(dir, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  if (RunCommand("runuser -u nobody -- test -x " + std::string(VANTRELL_SPY_BINARY)).code != 0)
    GTEST_SKIP() << "nobody cannot run the built vantrell-spy where it lies";
  CommandRun refused = RunCommand("runuser -u nobody -- " + Spy("1") + " 2>&1 </dev/null");
  EXPECT_EQ(refused.code, 1) << refused.output;
  EXPECT_NE(refused.output.find("Permission denied"), std::string::npos) << refused.output;
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
