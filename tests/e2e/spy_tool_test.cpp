// The real vantrell-spy beside a headless door: the listing, attached in a
// tmux pane (what the pane shows is what the sysop sees), a terminal too
// small, and viewers refused a directory or a socket of another user.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// the socket opened to others, the viewer refuses a spy directory that is
// not its user's, as that user's door would.
TEST_F(SpyTool, AViewerOfAnotherUserIsRefused) {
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
  EXPECT_EQ(refused.output, "vantrell-spy: " + SpyDir() + ": belongs to another user; the door would refuse it too\n");
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A program of another user ("nobody") listening as node 1, that counts the
// bytes of every viewer that reaches it.
class ForeignNode {
 public:
  ForeignNode(const std::string& socket_path, uid_t user) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(report_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(report_[0]);
      if (setgid(user) != 0 || setuid(user) != 0) _exit(2);
      int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
      if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          chmod(socket_path.c_str(), 0777) != 0 || listen(listener, 4) != 0)
        _exit(3);
      (void)!write(ready[1], "r", 1);
      for (;;) {
        int viewer = accept(listener, nullptr, nullptr);
        if (viewer < 0) _exit(4);
        long total = 0;
        char buffer[256];
        for (long got; (got = read(viewer, buffer, sizeof buffer)) > 0;) total += got;
        close(viewer);
        const std::string line = std::to_string(total) + "\n";
        (void)!write(report_[1], line.data(), line.size());
      }
    }
    close(ready[1]);
    close(report_[1]);
    char byte = 0;
    ready_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  // The bytes each viewer that reached it sent, one line each.
  std::string Stop() {
    kill(child_, SIGTERM);
    waitpid(child_, nullptr, 0);
    std::string counts;
    char buffer[256];
    for (long got; (got = read(report_[0], buffer, sizeof buffer)) > 0;) counts.append(buffer, static_cast<std::size_t>(got));
    close(report_[0]);
    return counts;
  }
  bool ready() const { return ready_; }

 private:
  pid_t child_ = -1;
  int report_[2] = {-1, -1};
  bool ready_ = false;
};

// A sysop's viewer ("daemon") is pointed at places another user ("nobody")
// controls: a directory of that user, one anybody may write into, and its
// own private directory where the other user's socket stands in the node's
// place (as after a swap). Each is refused with its reason before a byte is
// sent; so is the other user's socket when root watches.
TEST_F(SpyTool, RefusesADirectoryOrAPeerThatIsNotTheDoorsUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "running programs as other users needs root";
  if (RunCommand("command -v runuser").code != 0) GTEST_SKIP() << "runuser is not installed";
  if (RunCommand("runuser -u daemon -- test -x " + std::string(VANTRELL_SPY_BINARY)).code != 0)
    GTEST_SKIP() << "daemon cannot run the built vantrell-spy where it lies";
  constexpr uid_t kViewer = 1;       // daemon
  constexpr uid_t kOther = 65534;    // nobody
  fs::permissions(node.root(), fs::perms::others_exec, fs::perm_options::add);
  const std::string theirs = node.root() + "/theirs";
  const std::string open_to_all = node.root() + "/open";
  const std::string mine = node.root() + "/mine";
  for (const std::string& dir : {theirs, open_to_all, mine}) fs::create_directory(dir);
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0755), 0);
  ASSERT_EQ(chown(open_to_all.c_str(), kViewer, kViewer), 0);
  ASSERT_EQ(chmod(open_to_all.c_str(), 0777), 0);
  ASSERT_EQ(chown(mine.c_str(), kViewer, kViewer), 0);
  ASSERT_EQ(chmod(mine.c_str(), 0700), 0);

  ForeignNode foreign(theirs + "/node1.sock", kOther);
  ASSERT_TRUE(foreign.ready());
  // The same socket, reachable in the viewer's directory and the open one too.
  ASSERT_EQ(link((theirs + "/node1.sock").c_str(), (mine + "/node1.sock").c_str()), 0);
  ASSERT_EQ(link((theirs + "/node1.sock").c_str(), (open_to_all + "/node1.sock").c_str()), 0);

  const std::string spy = VANTRELL_SPY_BINARY;
  const std::string peer_refused =
      "/node1.sock: served by another user (uid 65534) than the directory's owner (uid 1), so not by the node's door\n";
  struct Case {
    std::string as;
    std::string arguments;
    std::string said;
  };
  const Case cases[] = {
      {"runuser -u daemon -- ", "--spy-dir " + theirs + " 1",
       theirs + ": belongs to another user; the door would refuse it too\n"},
      {"runuser -u daemon -- ", "--spy-dir " + theirs, theirs + ": belongs to another user; the door would refuse it too\n"},
      {"runuser -u daemon -- ", "--spy-dir " + open_to_all + " 1",
       open_to_all + ": others may write into it; the door would refuse it too\n"},
      {"runuser -u daemon -- ", "--spy-dir " + mine + " 1", mine + peer_refused},
      {"", "--spy-dir " + mine + " 1", mine + peer_refused},
  };
  for (const Case& c : cases) {
    CommandRun run = RunCommand(c.as + spy + " " + c.arguments + " 2>&1 </dev/null");
    EXPECT_EQ(run.code, 1) << c.as << c.arguments;
    EXPECT_EQ(run.output, "vantrell-spy: " + c.said) << c.as << c.arguments;
  }
  // Only the two viewers at the peer check reached the socket, and neither sent anything.
  EXPECT_EQ(foreign.Stop(), "0\n0\n");
}

}  // namespace
}  // namespace e2e
