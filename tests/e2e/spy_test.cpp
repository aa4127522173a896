// A headless door with MX_SPY_DIR: viewers on its socket see its screen and
// steer its status rows, a viewer that never reads holds nothing up, a second
// door of the node runs without spy, and the socket is gone after every
// ending.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/spy_socket.h"
#include "tests/e2e/ending_fixture.h"
#include "tests/support/caller_screen.h"
#include "tests/support/viewer_screen.h"

using namespace vantrell;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A viewer on a node's socket, as vantrell-spy is one.
class Viewer {
 public:
  Viewer(const std::string& dir, const std::string& node) {
    std::string error;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      fd_ = ConnectToSpy(dir, node, &error);
      if (fd_ < 0) std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(fd_, 0) << error;
  }
  ~Viewer() {
    if (fd_ >= 0) close(fd_);
  }
  // Reads until ready holds for the picture, at most timeout.
  bool WaitFor(const std::function<bool(const ViewerScreen&)>& ready, std::chrono::milliseconds timeout = 5s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready(screen_)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Read(static_cast<int>(left.count()))) return ready(screen_);
    }
    return true;
  }
  // A row of the picture without its trailing blanks.
  std::string Row(int row) const {
    std::string text = screen_.Cells().RowText(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  std::size_t Bytes() const { return bytes_; }
  // Bytes the door sent that wait unread in the socket.
  std::size_t Queued() const {
    int queued = 0;
    ioctl(fd_, FIONREAD, &queued);
    return static_cast<std::size_t>(queued);
  }
  void Type(std::string_view keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // The door closed its end: everything read and then end of file.
  bool Closed(std::chrono::milliseconds timeout = 5s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end)
      if (!Read(100) && closed_) return true;
    return closed_;
  }

  // Reads what has come, without waiting.
  void Drain() {
    while (Read(0)) {
    }
  }

 private:
  // false when nothing came in ms or the door closed.
  bool Read(int ms) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    bytes_ += static_cast<std::size_t>(got);
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  std::size_t bytes_ = 0;
  ViewerScreen screen_;
};

class Spy : public Endings {
 protected:
  std::string SpyDir() const { return node.root() + "/spy"; }
  std::string SocketOf(const std::string& n = "1") const { return SpySocketPath(SpyDir(), n); }

  DoorOptions HeadlessWithSpy(CallerLine line = CallerLine::Socket) const {
    DoorOptions options = CallerOptions(node, line);
    options.screen = SysopScreen::None;
    options.environment.emplace_back("MX_SPY_DIR", SpyDir());
    return options;
  }

  // The socket appears while the door starts.
  bool SocketAppears() const {
    for (int i = 0; i < 100; ++i) {
      if (fs::is_socket(SocketOf())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
};

// The caller's screen and the viewer's picture come to agree row by row (the
// viewer's has the status rows below).
void ExpectSameRows(DoorProcess& door, Viewer& viewer) {
  CallerScreen caller = ScreenOf(door.Received());
  auto same = [&](const ViewerScreen&) {
    for (int row = 1; row <= 23; ++row)
      if (viewer.Row(row) != caller.Row(row)) return false;
    return true;
  };
  if (viewer.WaitFor(same)) return;
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(viewer.Row(row), caller.Row(row)) << "row " << row << "\n" << caller.Dump();
}

TEST_F(Spy, AViewerAttachedAtTheMenuSeesTheScreenAndItsKeysSteerTheStatusRows) {
  DoorProcess door(node, HeadlessWithSpy());
  ASSERT_TRUE(EnterInColor(door));
  door.WaitQuiet(200ms);
  Viewer viewer(SpyDir(), "1");
  ASSERT_TRUE(viewer.WaitFor([](const ViewerScreen& s) {
    return s.Cells().RowText(25).find("Security:") != std::string::npos;
  })) << viewer.Row(24);
  ExpectSameRows(door, viewer);
  EXPECT_EQ(fs::status(SocketOf()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

  std::size_t received = door.Received().size();
  viewer.Type("\x1bOQ");  // F2
  EXPECT_TRUE(viewer.WaitFor([](const ViewerScreen& s) { return s.Cells().RowText(24).find("BBS Name:") != std::string::npos; }))
      << viewer.Row(24);
  viewer.Type("l");  // typed as the sysop: the list, on the caller's screen too
  ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue"));
  door.WaitQuiet(200ms);
  EXPECT_GT(door.Received().size(), received);
  ExpectSameRows(door, viewer);
  viewer.Type("x");
  ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue"));
  viewer.Type("\r");
  ASSERT_TRUE(door.WaitFor(std::string(kMenuShown)));
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(viewer.Closed());
}

TEST_F(Spy, AViewerThatNeverReadsDoesNotHoldTheCallerUp) {
  // A long list, each page of it different.
  std::vector<Board> boards;
  for (int i = 0; i < 240; ++i) {
    std::string n = std::to_string(1000 + i);
    auto word = [&](int shift, std::size_t length) { return std::string(length, static_cast<char>('a' + (i * 7 + shift) % 26)); };
    boards.push_back({"B" + word(0, 25), "555-" + n.substr(1) + "-" + n, "28800", "S" + word(3, 19),
                      "T" + word(5, 20), "Y" + word(9, 20)});
  }
  node.Write("VANTRELL.DAT", BoardListFile(boards));
  DoorProcess door(node, HeadlessWithSpy());
  ASSERT_TRUE(EnterInColor(door));
  Viewer stuck(SpyDir(), "1");  // connects and never reads
  Viewer watching(SpyDir(), "1");
  // Far more screens than the stuck viewer's socket and backlog hold.
  for (int round = 0; round < 8; ++round) {
    door.Send("l");
    for (int page = 1; page < 20; ++page) {
      ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue")) << "round " << round << " page " << page;
      watching.Drain();
      door.Send("x");
    }
    ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue")) << "round " << round;
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor(std::string(kMenuShown))) << "round " << round;
  }
  door.WaitQuiet(200ms);
  ExpectSameRows(door, watching);
  // The stuck viewer's socket filled up and the door went on without it: it
  // holds less than the other viewer got.
  EXPECT_LT(stuck.Queued(), watching.Bytes());
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

// Each ending the door can take: the socket and the status file are gone.
struct SpyEnding {
  const char* name;
  void (*end)(DoorProcess& door);
  int code;
};

const SpyEnding kSpyEndings[] = {
    {"Quit", [](DoorProcess& door) { door.Send("Q"); }, 0},
    {"CarrierLoss", [](DoorProcess& door) { door.HangUp(); }, 1},
    {"Terminate", [](DoorProcess& door) { door.Signal(SIGTERM); }, 1},
};

TEST_F(Spy, TheSocketIsGoneAfterEveryEnding) {
  for (const SpyEnding& ending : kSpyEndings) {
    SCOPED_TRACE(ending.name);
    DoorProcess door(node, HeadlessWithSpy());
    ASSERT_TRUE(EnterInColor(door));
    ASSERT_TRUE(SocketAppears());
    EXPECT_TRUE(fs::exists(SpyStatusPath(SpyDir(), "1")));
    ending.end(door);
    EXPECT_EQ(door.WaitExit(), ending.code);
    EXPECT_FALSE(fs::exists(SocketOf()));
    EXPECT_FALSE(fs::exists(SpyStatusPath(SpyDir(), "1")));
  }
  // A run-time error: the list file is missing.
  node.Remove("VANTRELL.DAT");
  DoorProcess door(node, HeadlessWithSpy());
  ASSERT_TRUE(door.WaitFor("Select: "));
  ASSERT_TRUE(SocketAppears());
  door.Send("C");
  EXPECT_EQ(door.WaitExit(), 2);
  EXPECT_TRUE(node.Exists("Vant01.LOG"));
  EXPECT_FALSE(fs::exists(SocketOf()));
}

TEST_F(Spy, ADoorKilledOutrightIsReplacedAndASecondDoorOfTheNodeRunsWithoutSpy) {
  {
    DoorProcess killed(node, HeadlessWithSpy());
    ASSERT_TRUE(killed.WaitFor("Select: "));
    ASSERT_TRUE(SocketAppears());
    killed.Signal(SIGKILL);
    killed.WaitExit();
  }
  ASSERT_TRUE(fs::is_socket(SocketOf()));  // left behind

  DoorProcess first(node, HeadlessWithSpy());
  ASSERT_TRUE(EnterInColor(first));
  Viewer viewer(SpyDir(), "1");
  EXPECT_TRUE(viewer.WaitFor([](const ViewerScreen& s) { return s.Cells().RowText(25).find("Security:") != std::string::npos; }));

  NodeDirectory other;
  PrepareNode(other);
  DoorOptions options = CallerOptions(other);
  options.screen = SysopScreen::None;
  options.environment.emplace_back("MX_SPY_DIR", SpyDir());
  options.environment.emplace_back("MX_DEBUG", "on");
  options.environment.emplace_back("MX_HOME", other.path());
  DoorProcess second(other, options);
  ASSERT_TRUE(EnterInColor(second));
  second.Send("Q");
  EXPECT_EQ(second.WaitExit(), 0);
  std::string log = other.Read("DEBUG001.MXD").value_or("");
  EXPECT_NE(log.find("Spy off: node 1 already runs here"), std::string::npos) << log;

  // The first door's socket is untouched by the second's start and end.
  EXPECT_TRUE(fs::is_socket(SocketOf()));
  Viewer again(SpyDir(), "1");
  EXPECT_TRUE(again.WaitFor([](const ViewerScreen& s) { return s.Cells().RowText(25).find("Security:") != std::string::npos; }));
  first.Send("Q");
  EXPECT_EQ(first.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
