// The display-mode question, the title, the quit screen, the menu and a full
// list page as a socket caller gets
// them: write calls and bytes per call through the door's port layer, against
// a port layer built here that writes every character on its own; and the
// title and the list page for a code page 437 and a UTF-8 terminal. Part of
// `make bench`.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/bbs_list.h"
#include "app/list_screens.h"
#include "bench/bench_support.h"
#include "console/comm_port.h"
#include "console/console_state.h"
#include "console/display_file.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "console/status_line.h"
#include "lifecycle/exit_procedure.h"
#include "platform/connection.h"
#include "session/door_session.h"

using namespace vantrell;

namespace {
std::atomic<int> counted_fd{-1};
std::atomic<long> writes{0};
std::atomic<long> bytes_written{0};

void Count(int fd, ssize_t result) {
  if (fd != counted_fd) return;
  ++writes;
  if (result > 0) bytes_written += result;
}
}  // namespace

// The port's writes are counted by wrapping them at link time.
extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __real_send(int fd, const void* data, size_t size, int flags);
ssize_t __wrap_write(int fd, const void* data, size_t size) {
  ssize_t result = __real_write(fd, data, size);
  Count(fd, result);
  return result;
}
ssize_t __wrap_send(int fd, const void* data, size_t size, int flags) {
  ssize_t result = __real_send(fd, data, size, flags);
  Count(fd, result);
  return result;
}
}

namespace {

using bench::Format;
using bench::Row;

// The naive reference: the door's connection for reading and the carrier,
// but every character sent goes out in a write call of its own.
class CharacterAtATime : public Connection {
 public:
  CharacterAtATime(std::unique_ptr<Connection> line, int fd) : line_(std::move(line)), fd_(fd) {}
  std::size_t SendBlock(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) SendChar(data[i]);
    return size;
  }
  // Blocks until the character is taken, as a plain blocking port would.
  bool SendChar(char c) override {
    for (;;) {
      ssize_t written = write(fd_, &c, 1);
      if (written == 1) return true;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      pollfd polled{fd_, POLLOUT, 0};
      poll(&polled, 1, 1000);
    }
  }
  bool CharAvail() override { return line_->CharAvail(); }
  int ReadChar() override { return line_->ReadChar(); }
  bool Carrier() override { return line_->Carrier(); }
  bool OutputEmpty() override { return true; }
  bool Flush(unsigned) override { return true; }
  void SetFlowControl() override {}
  int WaitDescriptor() const override { return line_->WaitDescriptor(); }
  void Release() override { line_->Release(); }

 private:
  std::unique_ptr<Connection> line_;
  int fd_;
};

// A caller on a socketpair who reads everything at once and has typed the
// keys given before the screen starts.
class Caller {
 public:
  Caller(bool naive, std::string_view keys) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    door_ = fds[0];
    peer_ = fds[1];
    if (__real_write(peer_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
    std::string error;
    std::unique_ptr<Connection> line = OpenConnection("socket:" + std::to_string(door_), 0, false, &error);
    if (line == nullptr) {
      std::fprintf(stderr, "cannot open the connection: %s\n", error.c_str());
      std::exit(1);
    }
    if (naive) line = std::make_unique<CharacterAtATime>(std::move(line), door_);
    UseConnection(std::move(line));
    reader_ = std::thread([this] {
      char buffer[65536];
      while (reading_) {
        pollfd polled{peer_, POLLIN, 0};
        if (poll(&polled, 1, 20) > 0 && read(peer_, buffer, sizeof buffer) <= 0) break;
      }
    });
    writes = 0;
    bytes_written = 0;
    counted_fd = door_;
  }
  ~Caller() {
    counted_fd = -1;
    reading_ = false;
    reader_.join();
    UseConnection(nullptr);
    close(door_);
    close(peer_);
  }

 private:
  int door_ = -1;
  int peer_ = -1;
  std::atomic<bool> reading_{true};
  std::thread reader_;
};

void FreshSession() {
  Session = DoorSession{};
  Console = ConsoleState{};
  Session.LocalMode = false;
  Session.MinutesLeft = 60;
  Session.DisplayMode = DisplayMode::Color;
  Session.UseExitInfo = false;
  Session.UserName = "JANE CALLER";
  Session.UserFirstName = "JANE";
  Session.UserLocation = "Salem, MA";
  Session.BaudText = "38400 BAUD,N,8,1";
  Session.ProgramName = "Vantrell";
  BuildStatusTexts();
  Session.StatusLineOn = true;
}

struct Sent {
  long writes;
  long bytes;
  double ms;
};

// One screen through the port layer chosen, to the kind of terminal given;
// the key wait's flush ends it.
Sent Measure(const std::function<void()>& screen, bool naive, std::string_view keys,
             CallerTerminal terminal = CallerTerminal::Bbs) {
  FreshSession();
  Console.Terminal = terminal;
  Caller caller(naive, keys);
  WatchTick();
  writes = 0;
  bytes_written = 0;
  auto start = std::chrono::steady_clock::now();
  screen();
  ComFlush();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {writes, bytes_written, ms};
}

void Screen(const char* name, const std::function<void()>& screen, std::string_view keys = "") {
  Sent door = Measure(screen, false, keys);
  Sent naive = Measure(screen, true, keys);
  auto per_write = [](const Sent& s) { return s.writes > 0 ? static_cast<double>(s.bytes) / static_cast<double>(s.writes) : 0; };
  Row(std::string(name) + ": write calls to a socket caller",
      Format("%.0f write(s), %.0f bytes each", static_cast<double>(door.writes), per_write(door)),
      "one per 4 KiB");
  Row("  reference: one write per character", Format("%.0f write(s), %.1f bytes each",
      static_cast<double>(naive.writes), per_write(naive)), "(for comparison)");
  Row("  time for the screen: door / reference", Format("%.2f ms / %.2f ms", door.ms, naive.ms), "(for comparison)");
}

// One screen for a BBS terminal and for a UTF-8 one: the glyphs cost bytes,
// and the transmit buffer still gathers them into a write per 4 KiB.
void BothTerminals(const char* name, const std::function<void()>& screen, std::string_view keys = "") {
  struct Kind {
    CallerTerminal terminal;
    const char* label;
  };
  for (const Kind& kind : {Kind{CallerTerminal::Bbs, "code page 437"}, Kind{CallerTerminal::Utf8, "UTF-8"}}) {
    Sent sent = Measure(screen, false, keys, kind.terminal);
    Row(std::string(name) + ", " + kind.label + " terminal",
        Format("%.0f bytes in %.0f write(s), %.2f ms", static_cast<double>(sent.bytes),
               static_cast<double>(sent.writes), sent.ms),
        "one write per 4 KiB");
  }
}

}  // namespace

int main() {
  bench::NodeDirectory node(kResultsPerPage);
  std::filesystem::current_path(node.path());
  BbsList.Clear();
  LoadBbsList();
  // The question with its answer typed ahead, echoed on the same screen.
  Screen("Display-mode question", [] { AskDisplayMode(); }, "c");
  Screen("Title screen", [] {
    DoorClearScreen();
    ShowFile("vantrell.ans", ".");
  });
  Screen("Quit screen", [] { ReturnToBbs(0); });
  Screen("Menu", [] {
    DoorClearScreen();
    ShowFile("menu.ans", ".");
  });
  // Twelve boards: one full page, then the pause the caller answers.
  Screen("A full list page", [] { ListBbses(); }, "\r");
  BothTerminals("Title screen", [] {
    DoorClearScreen();
    ShowFile("vantrell.ans", ".");
  });
  BothTerminals("A full list page", [] { ListBbses(); }, "\r");
  return 0;
}
