/*
 * Runs the door binary as a child process on one end of a loopback TCP connection and plays the
 * caller on the other, so that a benchmark can script a session and read what it cost. A
 * NodeDirectory comes first and has to outlast the Door built on it, because the child changes
 * into that directory. Received bytes pass through Take, which counts them and keeps the plain
 * text that WaitFor searches. Figures for a live process come from its CPU clock and /proc, so
 * they have to be read before Wait or Kill reaps the child and returns its final usage.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrell {
inline namespace test_support {

namespace fs = std::filesystem;

namespace bench {

void Row(const std::string& what, const std::string& figure, const std::string& goal) {
  // The widths are minimums: longer text is printed whole and pushes the later columns right.
  std::printf("| %-52s | %-32s | %-22s |\n", what.c_str(), figure.c_str(), goal.c_str());
  std::fflush(stdout);
}

// The arguments are doubles, so the format needs floating conversions even for counts, such as
// %.0f. Unused arguments are ignored, and the result is cut at 127 characters.
std::string Format(const char* format, double a, double b, double c) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

int IdleSeconds() {
  const char* setting = std::getenv("VANTRELL_BENCH_IDLE_SECONDS");
  // Unset gives 60. Text that is not a number reads as 0 and, like a negative value, ends up as 1.
  int seconds = setting != nullptr ? std::atoi(setting) : 60;
  return seconds > 0 ? seconds : 1;
}

double CpuMs(const rusage& usage) {
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

namespace {

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The listening loopback socket every door's connection is accepted from.
int Listener(sockaddr_in* address) {
  // Made on the first call and kept for the life of the process, so later doors share one port.
  static int listener = -1;
  static sockaddr_in bound{};
  if (listener < 0) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below writes the chosen one back into
    // bound for callers to connect to.
    bound.sin_port = 0;
    socklen_t length = sizeof bound;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        listen(listener, 128) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      std::perror("loopback listener");
      std::exit(1);
    }
  }
  *address = bound;
  return listener;
}

}  // namespace

// The remainders make fields repeat at different intervals: board 10007 gets number 555-201-0007,
// the same as board 7, and "Software 4", while its name stays distinct.
std::string BoardLine(int n) {
  char line[256];
  std::snprintf(line, sizeof line,
                "\"Board %05d\",\"555-201-%04d\",\"14400\",\"Software %d\",\"Town %d\",\"Sysop %d\",\"NYN\","
                "\"First line of board %d\",\"Second line\";\r\n",
                n, n % 10000, n % 7, n % 13, n % 17, n);
  return line;
}

NodeDirectory::NodeDirectory(int boards) {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/vantrell-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  path_ = pattern;
  fs::copy(fs::path(VANTRELL_SOURCE_DIR) / "example", path_, fs::copy_options::recursive);
  // A remote caller on COM1 instead of the sample's local call.
  std::string door_sys = ReadFile(fs::path(path_) / "DOOR.SYS");
  // Replaces the first line up to its carriage return, which stays along with the lines after it.
  door_sys.replace(0, door_sys.find('\r'), "COM1:");
  WriteFile(fs::path(path_) / "DOOR.SYS", door_sys);
  std::string list;
  for (int n = 1; n <= boards; ++n) list += BoardLine(n);
  WriteFile(fs::path(path_) / "VANTRELL.DAT", list);
}

NodeDirectory::~NodeDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

Door::Door(const NodeDirectory& node, std::string comm_setting) {
  sockaddr_in address{};
  int listener = Listener(&address);
  caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The connection completes in the listener's backlog, so connect returns before accept4 is
  // called and one thread can do both ends.
  if (caller_ < 0 || connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int door_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (door_end < 0) {
    std::perror("accept");
    std::exit(1);
  }
  if (comm_setting.empty()) comm_setting = "socket:" + std::to_string(door_end);
  // This is the child's whole environment; execve passes on none of the benchmark's own variables.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "MX_COMM=" + comm_setting, "MX_SCREEN=none",
                                          "MX_HOME=" + node.path() + "/"};
  pid_ = fork();
  if (pid_ < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid_ == 0) {
    // The door's end stays open across exec; nothing else of ours does.
    fcntl(door_end, F_SETFD, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent.
    if (chdir(node.path().c_str()) != 0) _exit(126);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    char binary[] = VANTRELL_BINARY;
    char node_switch[] = "/N1";
    char* argv[] = {binary, node_switch, nullptr};
    execve(binary, argv, env.data());
    _exit(127);
  }
  // With the parent's copy closed, the caller's end sees the line close when the door ends.
  close(door_end);
}

Door::~Door() {
  if (!reaped_) Kill();
  close(caller_);
}

void Door::Send(std::string_view bytes) {
  // write may take only part of the bytes. On an error the rest is dropped without a report.
  while (!bytes.empty()) {
    ssize_t sent = write(caller_, bytes.data(), bytes.size());
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// An unfinished escape sequence stays in escape_ between calls, so one split over two reads is
// still left out of the text.
void Door::Take(std::string_view bytes) {
  received_ += bytes.size();
  for (char c : bytes) {
    if (!escape_.empty()) {
      escape_ += c;
      // The size test is needed because '[' itself lies in the final-byte range. ESC [ 1 m ends at
      // the 'm', the fourth byte; a sequence without '[' ends at its second byte, and anything
      // past 32 bytes is given up.
      bool final = escape_.size() > 2 && c >= 0x40 && c <= 0x7E;
      if (final || (escape_.size() == 2 && c != '[') || escape_.size() > 32) escape_.clear();
    } else if (c == '\x1b') {
      escape_ = c;
    } else {
      text_ += c;
    }
  }
}

bool Door::Pump() {
  char buffer[65536];
  for (;;) {
    pollfd polled{caller_, POLLIN, 0};
    if (poll(&polled, 1, 0) <= 0) return true;
    ssize_t got = read(caller_, buffer, sizeof buffer);
    if (got <= 0) return false;
    Take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

bool Door::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    std::size_t found = text_.find(text);
    if (found != std::string::npos) {
      // Everything up to the end of the match goes, so the next call finds only later text, even
      // if that has already arrived.
      text_.erase(0, found + text.size());
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd polled{caller_, POLLIN, 0};
    // The wait is never negative, since poll takes that as forever. With a timeout of 0 this still
    // picks up bytes already waiting, which lets one loop check many doors in turn.
    if (poll(&polled, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
      if (left.count() <= 0) return false;
      continue;
    }
    ssize_t got = read(caller_, buffer, sizeof buffer);
    if (got <= 0) return false;
    Take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

double CpuClockMs(pid_t pid) {
  clockid_t clock = 0;
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Door::CpuNowMs() const { return CpuClockMs(pid_); }

rusage Door::Wait(int* status) {
  rusage usage{};
  int ended = 0;
  // wait4 reports this child alone, where getrusage for children would add up all those reaped.
  wait4(pid_, &ended, 0, &usage);
  // Keeps the destructor from signalling a process number that the system may have given to
  // another process.
  reaped_ = true;
  if (status != nullptr) *status = ended;
  return usage;
}

rusage Door::Kill() {
  kill(pid_, SIGKILL);
  // The killed child still has to be reaped, and that is where its usage comes from.
  return Wait();
}

rusage RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Looks the program up in PATH and passes on the benchmark's environment, unlike the door's
    // start.
    execvp(args[0], args.data());
    _exit(127);
  }
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  return usage;
}

namespace {

// The part of a process a mapping of its memory belongs to, by the mapping's
// name in /proc/PID/smaps.
struct MemoryPart {
  const char* label;
  bool (*holds)(const std::string& name, const std::string& program);
};
// The order is part of the result: ResidentByPart returns the parts in it, and the door benchmark
// labels them by index (0 the program, 3 heap and stack).
const MemoryPart kMemoryParts[] = {
    {"the door's program file", [](const std::string& name, const std::string& program) { return name == program; }},
    {"C++ runtime: libstdc++, libm, libgcc_s",
     [](const std::string& name, const std::string&) {
       return name.find("/libstdc++.") != std::string::npos || name.find("/libm.") != std::string::npos ||
              name.find("/libgcc_s.") != std::string::npos;
     }},
    {"C library and loader: libc, ld.so",
     [](const std::string& name, const std::string&) {
       return name.find("/libc.") != std::string::npos || name.find("/ld-linux") != std::string::npos;
     }},
    {"heap and stack: the door's and the runtime's",
     [](const std::string& name, const std::string&) { return name == "[heap]" || name == "[stack]"; }},
};

}  // namespace

std::vector<std::pair<std::string, long>> ResidentByPart(pid_t pid, long* peak_kib) {
  std::vector<std::pair<std::string, long>> parts;
  for (const MemoryPart& part : kMemoryParts) parts.emplace_back(part.label, 0);
  parts.emplace_back("everything else (locale files, vdso ...)", 0);
  // smaps lists resolved paths, so a relative path or a symbolic link would not compare equal.
  const std::string program = fs::canonical(VANTRELL_BINARY).string();
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::size_t current = parts.size() - 1;
  std::string previous_end;  // where the mapping before ends, in hex
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "Rss:") {
      long kib = 0;
      fields >> kib;
      // An Rss line follows the line of the mapping it describes, so it counts towards the part
      // chosen there.
      parts[current].second += kib;
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      // A mapping's line: range, permissions, offset, device, inode, name.
      std::string skip, name;
      fields >> skip >> skip >> skip >> skip;
      std::getline(fields >> std::ws, name);
      const std::string start = first.substr(0, first.find('-'));
      // A nameless mapping right after a file's is that file's zeroed data.
      const bool file_data = name.empty() && start == previous_end;
      // Updated even for a nameless mapping. If 1000-2000 is a file's and 2000-2400 has no name,
      // the second keeps the file's part, as current is left unchanged.
      previous_end = first.substr(first.find('-') + 1);
      if (file_data) continue;
      current = parts.size() - 1;
      for (std::size_t i = 0; i < std::size(kMemoryParts); ++i)
        if (kMemoryParts[i].holds(name, program)) current = i;
    }
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  *peak_kib = 0;
  // Skips the six characters of the label; atol passes over the blanks and stops at the unit. The
  // peak stays 0 if the line is not found.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) *peak_kib = std::atol(line.c_str() + 6);
  return parts;
}

double LoadAverage() {
  double load = 0;
  std::ifstream in("/proc/loadavg");
  in >> load;
  // Only the first figure is read, the 1-minute average; it is 0 when the file cannot be read.
  return load;
}

}  // namespace bench

}  // namespace test_support
}  // namespace vantrell
