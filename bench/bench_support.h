// What the benchmarks that drive the real door share: the table's rows, a
// node directory made from the shipped samples, the door started on a
// loopback TCP connection the way a BBS hands it over (MX_COMM=socket:N), an
// expect-like caller, and the child's resource usage at its end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrell {
inline namespace test_support {

namespace bench {

// One row of the table `make bench` prints (the columns vantrell_bench uses).
void Row(const std::string& what, const std::string& figure, const std::string& goal);
std::string Format(const char* format, double a, double b = 0, double c = 0);
// Seconds the idle benchmarks wait (VANTRELL_BENCH_IDLE_SECONDS, 60 by default).
int IdleSeconds();

// Processor time (user + system) of a finished child, in milliseconds.
double CpuMs(const rusage& usage);

// Processor time a running process has used so far (its CPU clock, to the
// nanosecond), in milliseconds; -1 when it cannot be read.
double CpuClockMs(pid_t pid);

// A fresh node directory with the shipped samples, a GAP/PCBoard DOOR.SYS
// for a caller on COM1, and a list of the number of boards given.
class NodeDirectory {
 public:
  explicit NodeDirectory(int boards = 30);
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One line of VANTRELL.DAT for the board numbered n.
std::string BoardLine(int n);

// The door, started in a node directory with its end of a loopback TCP
// connection as descriptor N; the benchmark holds the caller's end.
class Door {
 public:
  // comm_setting replaces MX_COMM when not empty.
  explicit Door(const NodeDirectory& node, std::string comm_setting = "");
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  int caller() const { return caller_; }
  pid_t pid() const { return pid_; }
  // The caller types bytes.
  void Send(std::string_view bytes);
  // Reads what arrived without blocking; false when the line is closed.
  bool Pump();
  // Reads until the text (escape sequences left out) has arrived since the
  // last match; false after timeout or when the line closed.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // CpuClockMs of the running door.
  double CpuNowMs() const;
  // Waits for the door's end: its resource usage and exit status.
  rusage Wait(int* status = nullptr);
  // Ends the door at once (SIGKILL) and returns its resource usage.
  rusage Kill();
  // Bytes received so far.
  std::size_t ReceivedBytes() const { return received_; }
  // Text received since the last match.
  const std::string& Text() const { return text_; }

 private:
  void Take(std::string_view bytes);

  pid_t pid_ = -1;
  int caller_ = -1;
  std::string text_;
  std::string escape_;
  std::size_t received_ = 0;
  bool reaped_ = false;
};

// A program other than the door (a reference), started and waited for.
rusage RunProgram(const std::vector<std::string>& argv);

// The resident memory of a running process by part (its program file, the
// C++ runtime, the C library, each with its zeroed data; heap and stack; the
// rest) in KiB, read from
// /proc/PID/smaps; peak_kib gets its peak so far (VmHWM).
std::vector<std::pair<std::string, long>> ResidentByPart(pid_t pid, long* peak_kib);

// The machine's 1-minute load average now.
double LoadAverage();

}  // namespace bench

}  // namespace test_support
}  // namespace vantrell
