// Measures what the door costs while it waits and while it writes, against
// a real socket caller, and prints the figures as a table. `make bench`.
// VANTRELL_BENCH_IDLE_SECONDS shortens the idle waits (60 by default; one
// with a local screen, one without).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "console/comm_port.h"
#include "console/console_lifecycle.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/spy_screen.h"
#include "console/status_line.h"
#include "platform/connection.h"
#include "platform/fakes.h"
#include "platform/spy_socket.h"
#include "session/door_session.h"

using namespace vantrell;

// System calls made on the door's end of the connection.
struct CallCounts {
  std::atomic<long> writes{0};
  std::atomic<long> bytes_written{0};
  std::atomic<long> reads{0};
  std::atomic<long> polls{0};
  long Total() const { return writes + reads + polls; }
  void Clear() {
    writes = 0;
    bytes_written = 0;
    reads = 0;
    polls = 0;
  }
};

namespace {
CallCounts calls;
std::atomic<int> counted_fd{-1};
std::atomic<long> idle_passes{0};
// The door's end of a viewer's spy socket, and the sends made on it.
std::atomic<int> viewer_fd_at_door{-1};
std::atomic<long> viewer_sends{0};
std::atomic<long> viewer_bytes{0};
}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __real_send(int fd, const void* data, size_t size, int flags);
ssize_t __real_read(int fd, void* data, size_t size);
int __real_poll(pollfd* fds, nfds_t count, int timeout);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  ssize_t result = __real_write(fd, data, size);
  if (fd == counted_fd) {
    ++calls.writes;
    if (result > 0) calls.bytes_written += result;
  }
  return result;
}

ssize_t __wrap_send(int fd, const void* data, size_t size, int flags) {
  ssize_t result = __real_send(fd, data, size, flags);
  if (fd == viewer_fd_at_door) {
    ++viewer_sends;
    if (result > 0) viewer_bytes += result;
  }
  if (fd == counted_fd) {
    ++calls.writes;
    if (result > 0) calls.bytes_written += result;
  }
  return result;
}

ssize_t __wrap_read(int fd, void* data, size_t size) {
  if (fd == counted_fd) ++calls.reads;
  return __real_read(fd, data, size);
}

int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  for (nfds_t i = 0; i < count; ++i)
    if (fds[i].fd == counted_fd) {
      ++calls.polls;
      break;
    }
  return __real_poll(fds, count, timeout);
}
}

namespace {

double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A caller on a socketpair: the door's end opened as MX_COMM=socket:N would.
struct SocketCaller {
  int door = -1;
  int peer = -1;
  std::atomic<bool> draining{false};
  std::thread drainer;

  SocketCaller() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    door = fds[0];
    peer = fds[1];
    std::string error;
    UseConnection(OpenConnection("socket:" + std::to_string(door), 0, false, &error));
    if (CurrentConnection() == nullptr) {
      std::fprintf(stderr, "cannot open the connection: %s\n", error.c_str());
      std::exit(1);
    }
    counted_fd = door;
  }

  // The caller reads everything the door sends, as fast as it comes.
  void Drain() {
    draining = true;
    drainer = std::thread([this] {
      char buffer[65536];
      while (draining) {
        pollfd polled{peer, POLLIN, 0};
        if (__real_poll(&polled, 1, 50) > 0 && __real_read(peer, buffer, sizeof buffer) <= 0) break;
      }
    });
  }

  ~SocketCaller() {
    draining = false;
    if (drainer.joinable()) drainer.join();
    counted_fd = -1;
    UseConnection(nullptr);
    close(door);
    close(peer);
  }
};

void FreshSession() {
  Session = DoorSession{};
  Console = ConsoleState{};
  Session.LocalMode = false;
  Session.OutputBuffers = true;
  Session.MinutesLeft = 500;
  Session.DisplayMode = DisplayMode::Color;
  Session.UserName = "JOHN DOE";
  Session.UserLocation = "SPRINGFIELD";
  Session.BaudText = "38400 BAUD,N,8,1";
  Session.ProgramName = "Vantrell";
  BuildStatusTexts();
  Session.StatusLineOn = true;
}

void Row(const char* what, const std::string& figure, const char* goal) {
  std::printf("| %-52s | %-32s | %-22s |\n", what, figure.c_str(), goal);
}

std::string Format(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A spy socket of the door's own in a scratch directory, and optionally one
// viewer on it that reads everything as fast as it comes.
struct SpyNodeOnDisk {
  std::string dir;
  int viewer = -1;
  std::atomic<bool> draining{false};
  std::thread drainer;

  explicit SpyNodeOnDisk(bool with_viewer) {
    char pattern[] = "/tmp/vantrell-bench-spy-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir = std::string(pattern) + "/spy";
    SpyOpening result;
    std::string error;
    UseSpyListener(ListenForViewers(dir, "1", &result, &error));
    if (!SpyOn()) {
      std::fprintf(stderr, "cannot listen for viewers: %s\n", error.c_str());
      std::exit(1);
    }
    if (!with_viewer) return;
    viewer = ConnectToSpy(dir, "1", &error);
    if (viewer < 0) std::abort();
    PumpViewers();  // the door takes the viewer
    draining = true;
    drainer = std::thread([this] {
      char buffer[65536];
      while (draining) {
        pollfd polled{viewer, POLLIN, 0};
        if (__real_poll(&polled, 1, 50) > 0 && __real_read(viewer, buffer, sizeof buffer) <= 0) break;
      }
    });
  }

  ~SpyNodeOnDisk() {
    draining = false;
    if (drainer.joinable()) drainer.join();
    StopSpy();
    if (viewer >= 0) close(viewer);
    std::string root = dir.substr(0, dir.rfind('/'));
    rmdir(dir.c_str());
    rmdir(root.c_str());
  }
};

// The idle door at a key prompt: the caller types one key after the wait.
// With a local screen (a terminal in memory) the wait steps every five
// seconds to redraw the status rows; without one it sleeps to each minute.
void IdleAtKeyPrompt(int seconds, bool screen, bool spy = false) {
  FreshSession();
  SocketCaller caller;
  if (screen) UseLocalTerminal(std::make_unique<FakeTerminal>());
  std::unique_ptr<SpyNodeOnDisk> node;
  if (spy) node = std::make_unique<SpyNodeOnDisk>(false);
  WatchTick();  // the first tick's minute and step, before the measurement
  Console.IdleHook = [] { ++idle_passes; };
  idle_passes = 0;
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    if (__real_write(caller.peer, "x", 1) != 1) std::abort();
  });
  calls.Clear();
  double cpu_before = CpuMs();
  auto wall_before = std::chrono::steady_clock::now();
  DoorGetKey();
  double cpu = CpuMs() - cpu_before;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  typist.join();
  Console.IdleHook = nullptr;
  UseLocalTerminal(nullptr);
  // The first pass is the wait's start; each further one is a wake-up.
  double wake_ups = static_cast<double>(std::max(0L, idle_passes.load() - 1)) * 60.0 / wall;
  if (spy) {
    Row("  the same with spy on and no viewer: wake-ups", Format("%.1f (%.2f ms processor time)", wake_ups,
        cpu * 60.0 / wall), "as without spy: 1");
  } else if (screen) {
    Row("Idle at a key prompt: processor time per minute", Format("%.2f ms (%.0f s waited)", cpu * 60.0 / wall, wall),
        "under 5 ms per minute");
    Row("Idle at a key prompt: wake-ups per minute", Format("%.1f (%.0f port calls)", wake_ups,
        static_cast<double>(calls.Total())), "one per 5 s step: 12");
  } else {
    Row("  the same without a local screen: processor time", Format("%.2f ms (%.0f s waited)", cpu * 60.0 / wall, wall),
        "under 5 ms per minute");
    Row("  the same without a local screen: wake-ups", Format("%.1f (%.0f port calls)", wake_ups,
        static_cast<double>(calls.Total())), "one per minute: 1");
  }
}

// A 4 KiB screen in Color mode, drawn with DoorWrite and left at the key wait.
std::string ScreenAsSent() {
  FreshSession();
  SocketCaller caller;
  caller.Drain();
  WatchTick();
  calls.Clear();
  const std::string text(158, 'x');
  std::size_t sent = 0;
  for (int i = 0; sent < 4096; ++i) {
    std::size_t piece = std::min<std::size_t>(text.size(), 4096 - sent - 12);  // 12: the SGR sequence
    DoorWrite(0, static_cast<std::uint8_t>(1 + i % 7), 0, std::string_view(text).substr(0, piece));
    sent += piece + 12;
  }
  ComFlush();  // what the key wait does before it blocks
  long writes = calls.writes;
  long bytes = calls.bytes_written;
  Row("4 KiB screen to a socket caller: write calls", Format("%.0f write(s), %.0f bytes each",
      static_cast<double>(writes), writes > 0 ? static_cast<double>(bytes) / static_cast<double>(writes) : 0.0),
      "at most 2 writes");
  return std::string(static_cast<std::size_t>(bytes), 'x');
}

// The same bytes sent the naive way, one write per character.
void NaiveScreen(std::size_t size) {
  SocketCaller caller;
  caller.Drain();
  calls.Clear();
  double cpu_before = CpuMs();
  for (std::size_t i = 0; i < size; ++i) __wrap_write(caller.door, "x", 1);
  double cpu = CpuMs() - cpu_before;
  Row("  the same screen, one write per character", Format("%.0f writes, %.2f ms", static_cast<double>(calls.writes),
      cpu), "(for comparison)");
}

// 1,000 DoorWrite calls in Color mode, each with its watch ticks.
void ThousandWrites() {
  FreshSession();
  SocketCaller caller;
  caller.Drain();
  WatchTick();
  const int rounds = 20;
  double best = 1e9;
  long syscalls = 0;
  for (int round = 0; round < rounds; ++round) {
    calls.Clear();
    double cpu_before = CpuMs();
    for (int i = 0; i < 1000; ++i)
      DoorWrite(0, static_cast<std::uint8_t>(i % 16), 0, "The quick brown fox jumps over the lazy dog");
    ComFlush();
    double cpu = CpuMs() - cpu_before;
    if (cpu < best) best = cpu;
    syscalls = calls.Total();
  }
  Row("1,000 DoorWrite calls in Color mode: processor time", Format("%.2f ms (best of %.0f)", best, rounds),
      "cheap watch ticks");
  Row("1,000 DoorWrite calls: port system calls", Format("%.0f (for %.0f KiB sent)", static_cast<double>(syscalls),
      1000.0 * 55 / 1024), "no call per character");
}

// Change sets of a session (a few rows written, the status rows redrawn)
// drawn out as the key wait does before it blocks: with no spy, with spy on
// and one viewer. Each viewer should get one write per change set.
void ViewerChangeSets() {
  constexpr int kChangeSets = 200;
  double cpu_ms[2] = {0, 0};
  long sends = 0, bytes = 0;
  for (int with_viewer = 0; with_viewer < 2; ++with_viewer) {
    FreshSession();
    SocketCaller caller;
    caller.Drain();
    std::unique_ptr<SpyNodeOnDisk> node;
    if (with_viewer) node = std::make_unique<SpyNodeOnDisk>(true);
    WatchTick();
    ConsoleBeforeBlock();  // the viewer's whole first picture, not counted
    viewer_fd_at_door = -1;
    if (with_viewer) {
      // The door's end of the viewer: the descriptor the key wait polls.
      std::array<int, 1 + kMaxViewers> descriptors;
      descriptors.fill(-1);
      SpyDescriptors(descriptors);
      viewer_fd_at_door = descriptors[1];
    }
    viewer_sends = 0;
    viewer_bytes = 0;
    double cpu_before = CpuMs();
    for (int set = 0; set < kChangeSets; ++set) {
      for (int line = 0; line < 4; ++line)
        DoorWriteLn(0, static_cast<std::uint8_t>(1 + (set + line) % 15), 0, "Change set " + std::to_string(set) +
                                                                                 ", line " + std::to_string(line));
      DrawStatusLine();
      ConsoleBeforeBlock();
    }
    cpu_ms[with_viewer] = CpuMs() - cpu_before;
    sends = viewer_sends;
    bytes = viewer_bytes;
    viewer_fd_at_door = -1;
  }
  Row("One viewer on the spy socket: writes per change set", Format("%.2f (%.0f bytes each)",
      static_cast<double>(sends) / kChangeSets, sends > 0 ? static_cast<double>(bytes) / static_cast<double>(sends) : 0),
      "one per change set");
  Row("  processor time per change set: no spy, one viewer", Format("%.3f ms, %.3f ms", cpu_ms[0] / kChangeSets,
      cpu_ms[1] / kChangeSets), "the viewer's diff only");
}

}  // namespace

int main() {
  int idle_seconds = 60;
  if (const char* setting = std::getenv("VANTRELL_BENCH_IDLE_SECONDS")) idle_seconds = std::max(1, std::atoi(setting));
  std::printf("| %-52s | %-32s | %-22s |\n", "Vantrell benchmark", "measured", "goal");
  std::printf("|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(34, '-').c_str(), std::string(24, '-').c_str());
  std::string screen = ScreenAsSent();
  NaiveScreen(screen.size());
  ThousandWrites();
  std::fflush(stdout);
  IdleAtKeyPrompt(idle_seconds, true);
  std::fflush(stdout);
  IdleAtKeyPrompt(idle_seconds, false);
  std::fflush(stdout);
  ViewerChangeSets();
  std::fflush(stdout);
  IdleAtKeyPrompt(idle_seconds, false, true);
  return 0;
}
