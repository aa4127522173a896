/*
 * Switches the terminal on descriptors 0 and 1 to raw mode and back, and waits for keyboard, node
 * socket and signals in a single poll. The signal handler only sets a process-wide flag and writes
 * a byte to a pipe that the poll also watches, so a signal becomes an ordinary wake-up.
 * OpenStandard comes first: it sets up the pipe and saves the settings that EnterRaw starts from
 * and Restore puts back.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/viewer_terminal.h"

namespace vantrell {
inline namespace platform {

namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t ending = 0;

// Async-signal-safe: a flag and a byte into the wake-up pipe.
void OnSignal(int signal_number) {
  // The write below may change errno, which the interrupted code may be about to test for EINTR.
  int saved_errno = errno;
  if (signal_number == SIGWINCH)
    resized = 1;
  else
    ending = 1;
  char byte = 1;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

// The viewer's signals wake its wait; a broken socket is a read's end, not a signal.
void InstallViewerSignals() {
  // The pipe is made before the handlers, so OnSignal has a descriptor to write to. Non-blocking
  // matters at both ends: a full pipe cannot stall the handler, and the drain loop ends once the
  // pipe is empty.
  if (wake_pipe[0] >= 0 || pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGWINCH, SIGHUP, SIGTERM, SIGINT}) sigaction(signal_number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void DrainWakePipe() {
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

struct ViewerTerminal::Saved {
  termios settings{};
};

std::unique_ptr<ViewerTerminal> ViewerTerminal::OpenStandard(std::string* error) {
  if (!isatty(kInput) || !isatty(kOutput)) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  InstallViewerSignals();
  std::unique_ptr<ViewerTerminal> terminal(new ViewerTerminal());
  terminal->saved_ = std::make_unique<Saved>();
  if (tcgetattr(kInput, &terminal->saved_->settings) != 0) {
    *error = "cannot read the terminal's settings";
    return nullptr;
  }
  return terminal;
}

ViewerTerminal::~ViewerTerminal() { Restore(); }

TerminalSize ViewerTerminal::Size() const {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0) return TerminalSize{};
  return TerminalSize{size.ws_row, size.ws_col};
}

bool ViewerTerminal::EnterRaw() {
  termios raw = saved_->settings;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(kInput, TCSANOW, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void ViewerTerminal::Restore() {
  // Lets the destructor follow an explicit Restore without setting the terminal twice.
  if (!raw_) return;
  tcsetattr(kInput, TCSADRAIN, &saved_->settings);
  raw_ = false;
}

void ViewerTerminal::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(kOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

long ViewerTerminal::ReadKeys(char* buffer, std::size_t size) {
  pollfd ready{kInput, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return 0;
  ssize_t got = read(kInput, buffer, size);
  if (got > 0) return static_cast<long>(got);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  // A read of 0 bytes (hang-up) or a lasting error; 0 is kept for no keys yet.
  return -1;
}

ViewerWake ViewerTerminal::Wait(int socket_fd) {
  ViewerWake wake;
  pollfd polled[3] = {{kInput, POLLIN, 0}, {socket_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  // A signal that lands between this test and the poll has already put its byte in the pipe, so
  // poll returns at once. When the poll is skipped, revents stay 0, and keys and screen read false
  // even if bytes are waiting.
  if (resized == 0 && ending == 0) poll(polled, 3, -1);
  if (polled[2].revents != 0 || resized != 0 || ending != 0) DrainWakePipe();
  wake.keys = polled[0].revents != 0;
  wake.screen = polled[1].revents != 0;
  wake.resized = resized != 0;
  wake.ending = ending != 0;
  // Only resized is cleared: once ending is set, later calls return without blocking.
  resized = 0;
  return wake;
}

long ReadFromNode(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool WriteToNode(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // Some of the bytes may already have been sent.
      return false;
    }
  }
  return true;
}

void CloseNode(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace platform
}  // namespace vantrell
