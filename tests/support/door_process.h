// End-to-end support: the real door binary started the way a BBS starts it,
// in a node directory of its own, with a scripted caller on a socket, a pty or
// standard input and output, and the sysop's screen on a second pty.
//
//   NodeDirectory node;                       // a fresh temporary directory
//   node.CopyExample();                       // VANTRELL.CFG, .DAT, the .ans files, msgbase/
//   node.Write("DOOR.SYS", GapDoorSys({}));   // a caller on COM1
//   DoorProcess door(node, {.line = CallerLine::Socket});
//   ASSERT_TRUE(door.WaitFor("Select: "));
//   door.Send("Q");
//   EXPECT_EQ(door.WaitExit(), 0);
//
// WaitFor is expect-like: it searches the text the caller received since the
// end of the previous match, so a script reads top to bottom; a failure shows
// the tail of what arrived. The text is what the caller's screen shows: the
// escape sequences (colours, cursor moves) are taken out of it, since the
// door puts a colour before every piece of a coloured prompt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

namespace e2e {

using namespace std::chrono_literals;

// The door's build and the sample files it ships with.
std::string DoorBinary();
// The descriptor a CallerLine::Socket door inherits the caller's socket as.
int InheritedSocketDescriptor();
std::string ExampleDirectory();

// A node directory in a fresh temporary directory, removed at the end. The
// door's standard error goes to a file beside it, outside the node directory.
class NodeDirectory {
 public:
  NodeDirectory();
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;

  // The node directory, without a trailing '/'.
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // The scratch directory around the node directory (standard error, peers).
  const std::string& root() const { return root_; }

  // Copies the shipped sample files (and the sample message base) in.
  void CopyExample() const;
  void Write(std::string_view name, std::string_view bytes) const;
  // The whole file; nullopt when it does not exist.
  std::optional<std::string> Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Remove(std::string_view name) const;
  // Replaces name by a symbolic link to target.
  void Link(std::string_view name, const std::string& target) const;

 private:
  std::string root_;
  std::string path_;
};

// How the caller reaches the door.
enum class CallerLine {
  Socket,  // MX_COMM=socket:N, one end of a socketpair inherited as descriptor N
  Pty,     // MX_COMM=serial:/dev/pts/N, the caller on the pty's master side
  Stdio,   // MX_COMM=stdio, a socketpair on standard input and output
  StdioPackets,  // the same with a packet socketpair: each write of the door
                 // arrives as one packet, so Writes() counts them
  Tcp,     // MX_COMM=tcp:127.0.0.1:PORT, the door connects to the test's listener
};

// Where the sysop's screen goes.
enum class SysopScreen {
  Pty,   // MX_SCREEN=/dev/pts/M, drained by the test
  None,  // MX_SCREEN=none
};

struct DoorOptions {
  CallerLine line = CallerLine::Socket;
  SysopScreen screen = SysopScreen::Pty;
  std::vector<std::string> arguments = {"/N1"};
  // Further environment variables; the door gets no other variables of the
  // test's environment than PATH and the sanitizers' options.
  std::vector<std::pair<std::string, std::string>> environment;
  // Replaces MX_COMM when set (for settings the door must refuse).
  std::optional<std::string> comm_setting;
  // The line is named by --comm after the arguments instead of MX_COMM, as a
  // host's door set-up writes it.
  bool comm_as_option = false;
  // Another copy of the door's program file to start instead of the build's.
  std::string program;
  // The user and group the door runs as (the test must be root to give them).
  std::optional<std::pair<uid_t, gid_t>> user;
};

// The door running in a node directory, and the caller's end of its line.
class DoorProcess {
 public:
  DoorProcess(const NodeDirectory& node, const DoorOptions& options = {});
  // Any program on a pty of its own, as its controlling terminal and its
  // standard input, output and error, started in directory: a telnet client
  // is the caller's terminal, and what it shows is what the caller sees.
  // Environment as for the door: PATH and the sanitizers' options, then
  // environment.
  static std::unique_ptr<DoorProcess> OnTerminal(
      const NodeDirectory& directory, const std::vector<std::string>& command,
      const std::vector<std::pair<std::string, std::string>>& environment = {});
  // A door still running is killed.
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // The caller types bytes; false when the line is gone.
  bool Send(std::string_view bytes);
  // Waits until the caller has received text (escape sequences left out)
  // since the last match.
  ::testing::AssertionResult WaitFor(std::string_view text,
                                     std::chrono::milliseconds timeout = 5s);
  // Waits until the door has been quiet on the caller's line for the period
  // given (a screen is complete), at most timeout.
  void WaitQuiet(std::chrono::milliseconds period = 300ms,
                 std::chrono::milliseconds timeout = 5s);
  // The sysop types bytes on the local keyboard (the screen pty); false when
  // there is no screen.
  bool SysopTypes(std::string_view bytes);
  // Waits until ready holds for everything drawn on the sysop's screen so
  // far (rebuild it with CallerScreen in UTF-8 mode to read rows).
  bool WaitForScreen(const std::function<bool(const std::string& drawn)>& ready,
                     std::chrono::milliseconds timeout = 5s);
  // The caller hangs up: the caller's end of the line is closed.
  void HangUp();
  void Signal(int signal_number);
  // Waits for the door to end; its exit code, 128 + the signal when a signal
  // killed it, -1 when it was still running after timeout (then it is killed).
  int WaitExit(std::chrono::milliseconds timeout = 10s);
  bool Running();

  // Every byte the caller received.
  const std::string& Received() const { return received_; }
  // The sizes of the reads that took it: on CallerLine::StdioPackets each
  // is one write of the door.
  const std::vector<std::size_t>& Writes() const { return reads_; }
  // The text the caller received, escape sequences left out.
  const std::string& ReceivedText() const { return text_; }
  // Every byte drawn on the sysop's screen pty.
  const std::string& Screen() const { return screen_; }
  // What the door wrote to standard error (it never should), for a failure
  // message; StandardErrorText the bytes alone.
  std::string StandardError() const;
  std::string StandardErrorText() const;

 private:
  DoorProcess(const NodeDirectory& node, std::nullptr_t) : node_(node) {}
  // Reads what is waiting on the caller's line and the screen for up to
  // wait; false when nothing more can arrive on the caller's line.
  bool Pump(std::chrono::milliseconds wait);
  void Reap(bool block);

  const NodeDirectory& node_;
  pid_t pid_ = -1;
  int caller_fd_ = -1;
  int screen_fd_ = -1;
  bool caller_open_ = false;
  std::optional<int> status_;
  // Adds received bytes to received_ and their text to text_.
  void Take(std::string_view bytes);

  std::string received_;
  std::vector<std::size_t> reads_;
  std::string text_;
  std::string escape_;  // an escape sequence not yet complete
  std::size_t mark_ = 0;
  std::string screen_;
};

// Two byte strings are equal; a failure names the first byte that differs
// instead of printing both.
::testing::AssertionResult SameBytes(const std::optional<std::string>& actual, const std::string& expected);

// Bytes shown readably in a failure message: printable ASCII as it is, the
// rest as \xNN, ESC as \e.
std::string Printable(std::string_view bytes);

}  // namespace e2e
