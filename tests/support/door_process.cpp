/*
 * Starts a program as a child process on a socket or pty and plays the people at the other end.
 * There is no reader thread: output is collected in Pump, which the waiting and typing methods
 * call in their loops, so nothing arrives in the buffers between those calls. Pump passes the
 * caller's bytes through Take, which keeps them raw and also as plain text for WaitFor to search.
 * The child's exit status is collected once by Reap and kept for later calls. A DoorProcess holds
 * a reference to its NodeDirectory, which must outlive it.
 */
#include "tests/support/door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The descriptor the door inherits its socket on (socket:N).
constexpr int kInheritedSocket = 3;

// Reads errno, so it has to be called before any other system call can change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The master side of a new pty and the slave's path.
std::pair<int, std::string> OpenPty() {
  // O_CLOEXEC keeps the master out of other programs the test starts; a copy there would hold the
  // line open after HangUp. The slave cannot be opened until grantpt and unlockpt have run.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) Fail("posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) Fail("grantpt");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) Fail("ptsname");
  return {master, name};
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is waiting on fd and hands it to take; false at end of file or
// a hang-up.
template <typename Take>
bool Drain(int fd, Take take) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      take(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The normal way out: everything waiting has been read. It needs a non-blocking descriptor,
    // since on a blocking one the read after the last bytes would hang.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // 0: end of file; EIO: a pty whose other side closed
  }
}

// The environment of the door: nothing of the test's own but the search path
// and the sanitizers' options, so a developer's MX_DEBUG cannot leak in.
std::vector<std::string> DoorEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
  env.push_back("TERM=xterm");
  env.push_back("LANG=C.UTF-8");
  for (const auto& [name, value] : extra) {
    // A later setting replaces an earlier one of the same name. The "=" in the comparison limits
    // it to the whole name: TERM removes "TERM=xterm" but would leave "TERMINFO=...".
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    env.push_back(name + "=" + value);
  }
  return env;
}

}  // namespace

std::string DoorBinary() { return VANTRELL_BINARY; }

int InheritedSocketDescriptor() { return kInheritedSocket; }
std::string ExampleDirectory() { return std::string(VANTRELL_SOURCE_DIR) + "/example"; }

NodeDirectory::NodeDirectory() {
  static std::atomic<int> serial{0};
  std::string pattern = (fs::temp_directory_path() / "vantrell-e2e-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so root_ can be taken only afterwards.
  // The serial number gives each node of this process a different directory name as well.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  root_ = pattern;
  path_ = root_ + "/node" + std::to_string(++serial);
  fs::create_directory(path_);
}

NodeDirectory::~NodeDirectory() {
  // The error_code form does not throw on a failed removal, which in a destructor would end the
  // test program. Symbolic links are removed without following them, so their targets stay.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void NodeDirectory::CopyExample() const {
  fs::copy(ExampleDirectory(), path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void NodeDirectory::Write(std::string_view name, std::string_view bytes) const {
  fs::path file = File(name);
  // A name may contain a subdirectory, which is made on the way.
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::optional<std::string> NodeDirectory::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  // Only a file that cannot be opened gives nullopt; an empty file gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool NodeDirectory::Exists(std::string_view name) const { return fs::exists(File(name)); }

void NodeDirectory::Remove(std::string_view name) const { fs::remove(File(name)); }

void NodeDirectory::Link(std::string_view name, const std::string& target) const {
  // create_symlink fails when the name is taken, so whatever is there goes first, a directory with
  // its contents too. The target need not exist, but Exists follows the link and is then false.
  fs::remove_all(File(name));
  fs::create_symlink(target, File(name));
}

DoorProcess::DoorProcess(const NodeDirectory& node, const DoorOptions& options) : node_(node) {
  std::string comm;
  int door_end = -1;  // the door's end of the caller's line, in this process
  int listener = -1;  // where the door connects to on a TCP line
  switch (options.line) {
    case CallerLine::Socket:
    case CallerLine::Stdio:
    case CallerLine::StdioPackets: {
      int pair[2];
      const int type = options.line == CallerLine::StdioPackets ? SOCK_SEQPACKET : SOCK_STREAM;
      if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
      caller_fd_ = pair[0];
      door_end = pair[1];
      comm = options.line == CallerLine::Socket ? "socket:" + std::to_string(kInheritedSocket) : "stdio";
      break;
    }
    case CallerLine::Pty: {
      auto [master, slave] = OpenPty();
      caller_fd_ = master;
      comm = "serial:" + slave;
      break;
    }
    case CallerLine::Tcp: {
      listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // The port stays 0, so the kernel picks a free one and getsockname reads it back for the
      // door's setting. Listening starts before the fork, so the door cannot connect too early.
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
          listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        Fail("listen");
      comm = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
      break;
    }
  }
  std::string screen = "none";
  if (options.screen == SysopScreen::Pty) {
    auto [master, slave] = OpenPty();
    screen_fd_ = master;
    screen = slave;
  }
  std::vector<std::pair<std::string, std::string>> settings = {{"MX_SCREEN", screen}, {"MX_HOME", node.path()}};
  // With comm_as_option MX_COMM is not set here at all, and the same value follows the arguments
  // as --comm. The caller's own environment comes last and so can override each of these settings.
  if (!options.comm_as_option) settings.emplace_back("MX_COMM", options.comm_setting.value_or(comm));
  settings.insert(settings.end(), options.environment.begin(), options.environment.end());
  std::vector<std::string> env = DoorEnvironment(settings);
  std::vector<std::string> args = {options.program.empty() ? DoorBinary() : options.program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  if (options.comm_as_option) args.insert(args.end(), {"--comm", options.comm_setting.value_or(comm)});
  // The pointers lead into the strings of args and env, so neither may change from here to the
  // exec. Building them before the fork leaves the child with little but system calls to make.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string error_file = node.root() + "/stderr";
  std::string directory = node.path();

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // The door: a session of its own, like a process a BBS starts on a line.
    setsid();
    int null_in = open("/dev/null", O_RDONLY);
    int null_out = open("/dev/null", O_WRONLY);
    // Opened while the child still has the test's user. O_APPEND lets several doors in one node
    // directory share the file without overwriting each other.
    int error_out = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (options.line == CallerLine::Stdio || options.line == CallerLine::StdioPackets) {
      dup2(door_end, 0);
      dup2(door_end, 1);
    } else {
      dup2(null_in, 0);
      dup2(null_out, 1);
    }
    dup2(error_out, 2);
    if (options.line == CallerLine::Socket) dup2(door_end, kInheritedSocket);
    // Whatever else the test has open is closed here, including the child's first copy of
    // door_end. Socket keeps descriptor 3 as well, since the door is told to find its line there.
    close_range(options.line == CallerLine::Socket ? kInheritedSocket + 1 : 3, ~0U, 0);
    // The order matters: once the user is changed, the process may no longer have the right to
    // change its groups.
    if (options.user && (setgroups(0, nullptr) != 0 || setresgid(options.user->second, options.user->second,
                                                                  options.user->second) != 0 ||
                         setresuid(options.user->first, options.user->first, options.user->first) != 0))
      _exit(125);
    // This runs as the new user, who needs access to the directory; mkdtemp creates the one around
    // it for its owner alone.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // _exit leaves out the exit handlers and buffered output copied from the test. The codes tell
    // the steps apart: 125 for the user, 126 for the directory, 127 for the program.
    _exit(127);
  }
  // While the test held a copy of the door's end, the caller's end would not see end of file when
  // the door closes.
  if (door_end >= 0) close(door_end);
  if (listener >= 0) {
    // The BBS's side of a TCP line: the door connects as it starts.
    pollfd ready = {listener, POLLIN, 0};
    if (poll(&ready, 1, 10000) == 1) caller_fd_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    // The destructor does not run when a constructor throws, so the child is killed and reaped
    // here.
    if (caller_fd_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      throw std::runtime_error("the door did not connect to " + comm);
    }
  }
  // Drain depends on this. The two ends of a socketpair have separate flags, so the door's end
  // stays blocking.
  SetNonBlocking(caller_fd_);
  if (screen_fd_ >= 0) SetNonBlocking(screen_fd_);
  caller_open_ = true;
}

std::unique_ptr<DoorProcess> DoorProcess::OnTerminal(
    const NodeDirectory& directory, const std::vector<std::string>& command,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  std::unique_ptr<DoorProcess> program(new DoorProcess(directory, nullptr));
  auto [master, slave] = OpenPty();
  std::vector<std::string> env = DoorEnvironment(environment);
  std::vector<std::string> args = command;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string where = directory.path();
  program->pid_ = fork();
  if (program->pid_ < 0) Fail("fork");
  if (program->pid_ == 0) {
    // A session of its own whose controlling terminal is the pty.
    setsid();
    // A session leader without a terminal gets the first one it opens as its controlling terminal,
    // so setsid must come before this open, and O_NOCTTY must not be given.
    int terminal = open(slave.c_str(), O_RDWR);
    if (terminal < 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(terminal, fd);
    close_range(3, ~0U, 0);
    if (chdir(where.c_str()) != 0) _exit(126);
    // Unlike execve in the constructor, this looks a bare command name up in PATH.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  program->caller_fd_ = master;
  SetNonBlocking(master);
  program->caller_open_ = true;
  return program;
}

DoorProcess::~DoorProcess() {
  if (Running()) {
    // The whole process group: a program's own children go with it.
    kill(-pid_, SIGKILL);
    // setsid makes the child's group number equal to its pid. A child killed before it got that
    // far has no such group yet, and this second call reaches it.
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (caller_fd_ >= 0) close(caller_fd_);
  if (screen_fd_ >= 0) close(screen_fd_);
}

// Waits at most the given time for either line, then empties those that are ready. The result
// speaks of the caller's line only: after that has closed, the screen is still read although the
// answer is false.
bool DoorProcess::Pump(std::chrono::milliseconds wait) {
  pollfd fds[2];
  nfds_t count = 0;
  if (caller_open_) fds[count++] = {caller_fd_, POLLIN, 0};
  if (screen_fd_ >= 0) fds[count++] = {screen_fd_, POLLIN, 0};
  if (count == 0) return false;
  int ready = poll(fds, count, static_cast<int>(wait.count()));
  if (ready <= 0) return caller_open_;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    // Compared by descriptor, because the screen moves to slot 0 once the caller's line is closed.
    if (fds[i].fd == caller_fd_) {
      if (!Drain(caller_fd_, [this](std::string_view bytes) { Take(bytes); })) caller_open_ = false;
    } else if (!Drain(screen_fd_, [this](std::string_view bytes) { screen_.append(bytes); })) {
      // The door closed the screen; keep the descriptor but stop polling it.
      close(screen_fd_);
      screen_fd_ = -1;
    }
  }
  return caller_open_;
}

void DoorProcess::Take(std::string_view bytes) {
  received_.append(bytes);
  reads_.push_back(bytes.size());
  for (char c : bytes) {
    // An unfinished sequence stays in escape_ between calls, so one split over two reads is still
    // removed. ESC [ 1 ; 3 1 m followed by Hi ends at the m, and only Hi reaches text_. ESC and a
    // character other than [ is complete at two bytes. Past 32 bytes the sequence is dropped, so
    // stray bytes cannot swallow all later text.
    if (escape_.empty()) {
      if (c == '\x1b')
        escape_ = c;
      else
        text_ += c;
      continue;
    }
    escape_ += c;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if ((escape_.size() == 2 && c != '[') || (escape_.size() > 2 && letter) || escape_.size() > 32)
      escape_.clear();
  }
}

bool DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (caller_fd_ < 0) return false;
    // MSG_NOSIGNAL turns a closed line into an error instead of a SIGPIPE that would kill the
    // test. A pty is not a socket, so send fails with ENOTSOCK and write takes over.
    ssize_t n = send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(caller_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The door is not reading yet; keep draining so it cannot block on us.
      Pump(10ms);
      continue;
    }
    return false;
  }
  return true;
}

::testing::AssertionResult DoorProcess::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The search covers all text since the last match, so it also finds what came before this
    // call. A match of 8 characters at 100 moves mark_ to 108; a failed wait leaves mark_ alone,
    // and the same text can be tried again.
    std::size_t at = text_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return ::testing::AssertionSuccess();
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(50)))) {
      // One last look: the text may have come with the end of the line.
      if (text_.find(text, mark_) != std::string::npos) continue;
      std::string tail = text_.substr(mark_);
      if (tail.size() > 600) tail = "..." + tail.substr(tail.size() - 600);
      return ::testing::AssertionFailure()
             << "the caller did not receive \"" << Printable(text) << "\""
             << (caller_open_ ? " within " + std::to_string(timeout.count()) + " ms" : " before the line closed")
             << (Running() ? "" : " (the door has ended)") << "; since the last match it received: \""
             << Printable(tail) << "\"" << StandardError();
    }
  }
}

void DoorProcess::WaitQuiet(std::chrono::milliseconds period, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The raw bytes are counted, so a lone colour change also restarts the period. The caller is not
  // told whether the line went quiet, closed or ran out of time.
  std::size_t seen = received_.size();
  auto quiet_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Pump(20ms)) return;
    if (received_.size() != seen) {
      seen = received_.size();
      quiet_since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - quiet_since >= period) {
      return;
    }
  }
}

bool DoorProcess::SysopTypes(std::string_view bytes) {
  if (screen_fd_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = write(screen_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // Pump may find the screen closed and set screen_fd_ to -1; the next write then fails and
      // the method returns false.
      Pump(10ms);
    } else {
      return false;
    }
  }
  return true;
}

bool DoorProcess::WaitForScreen(const std::function<bool(const std::string& drawn)>& ready,
                                std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready(screen_)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The result is ignored on purpose: the screen can still change after the caller's line has
    // closed.
    Pump(20ms);
  }
  return true;
}

void DoorProcess::HangUp() {
  if (caller_fd_ >= 0) close(caller_fd_);
  // With -1 the destructor does not close the number again, which may by then belong to another
  // file, and Send returns false.
  caller_fd_ = -1;
  caller_open_ = false;
}

void DoorProcess::Signal(int signal_number) {
  if (Running()) kill(pid_, signal_number);
}

void DoorProcess::Reap(bool block) {
  // A process can be waited for only once, and its pid may be reused afterwards, so a stored
  // status ends the matter. Running calls this first, which keeps Signal from hitting a stranger.
  if (status_ || pid_ <= 0) return;
  int status = 0;
  pid_t done;
  do done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == pid_) status_ = status;
}

bool DoorProcess::Running() {
  Reap(false);
  return pid_ > 0 && !status_;
}

int DoorProcess::WaitExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The -1 belongs to this call only: the kill is stored as the status, so a later WaitExit
      // returns 137, 128 + 9.
      kill(pid_, SIGKILL);
      Reap(true);
      return -1;
    }
    // Keep both lines drained: a door blocked on a full pty cannot end.
    if (!Pump(20ms)) {
      // Nothing to read any more; wait for the process itself.
      usleep(10000);
    }
  }
  // Fetches what the door wrote just before it ended, so that Received and Screen include it.
  Pump(0ms);
  if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
  return -1;
}

std::string DoorProcess::StandardErrorText() const {
  std::ifstream in(node_.root() + "/stderr", std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string DoorProcess::StandardError() const {
  std::string text = StandardErrorText();
  return text.empty() ? "" : "\nthe door's standard error:\n" + text;
}

::testing::AssertionResult SameBytes(const std::optional<std::string>& actual, const std::string& expected) {
  if (!actual) return ::testing::AssertionFailure() << "the file does not exist";
  if (*actual == expected) return ::testing::AssertionSuccess();
  // When one string is the start of the other, at stops at the shorter length. It never passes
  // either end, so substr in around cannot throw. For a difference at 100, the 24 bytes from 92
  // are shown.
  std::size_t at = 0;
  while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
  auto around = [at](const std::string& bytes) {
    std::size_t from = at < 8 ? 0 : at - 8;
    return Printable(std::string_view(bytes).substr(from, 24));
  };
  return ::testing::AssertionFailure() << actual->size() << " bytes, " << expected.size()
                                       << " expected; the first difference is at offset " << at << ": \""
                                       << around(*actual) << "\" where \"" << around(expected)
                                       << "\" was expected";
}

std::string Printable(std::string_view bytes) {
  std::string out;
  // unsigned char keeps bytes from 0x80 up positive, so %02X prints two digits. A backslash comes
  // out as \x5C, so it cannot be mistaken for the start of an escape.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace e2e
