// vantrell-list verify against 1,000 boards on 1,000 loopback ports, each
// answering 200 ms after a connection and then closing, with --jobs 64: the
// probes run side by side, so the run should take close to 1000 / 64 x
// 0.2 s, not the sum of the delays. Part of `make bench`.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"
#include "bench/bench_support.h"

using namespace vantrell;

namespace {

// Times one run of the list tool's verify command against a set of loopback servers living in this
// same process. The main function raises the open-file limit, starts the boards, writes a list
// with one entry per board into a temporary directory, then spawns the tool there and waits for
// it. The boards must be up before the list is written, because their port numbers are known only
// once the sockets are bound. The server thread shares just an atomic stop flag and an atomic
// counter with the main thread.
constexpr int kBoards = 1000;
constexpr int kJobs = 64;
constexpr auto kAnswerAfter = std::chrono::milliseconds(200);

// The boards: one listening socket each, served by one thread that answers
// every connection kAnswerAfter after it came and then closes it.
class Boards {
 public:
  Boards() {
    for (int i = 0; i < kBoards; ++i) {
      // Non-blocking, so the accept loop in Serve ends once a queue is empty; close-on-exec, so
      // the spawned tool does not inherit the listeners.
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The port is still 0 here, so the kernel picks a free one, which getsockname reads back.
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      listen(fd, 16);
      socklen_t length = sizeof address;
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
      listeners_.push_back(fd);
      ports_.push_back(ntohs(address.sin_port));
    }
    // Started last: from here on listeners_ is only read until the thread is joined, so it needs
    // no lock.
    server_ = std::thread([this] { Serve(); });
  }
  // The thread is joined before the listeners close, as it polls them until it sees the flag.
  ~Boards() {
    stopping_ = true;
    server_.join();
    for (int fd : listeners_) close(fd);
  }
  const std::vector<int>& Ports() const { return ports_; }
  int Answered() const { return answered_; }

 private:
  struct Pending {
    int fd;
    std::chrono::steady_clock::time_point due;
  };

  void Serve() {
    std::vector<Pending> pending;
    std::vector<pollfd> polled;
    while (!stopping_) {
      polled.clear();
      for (int fd : listeners_) polled.push_back({fd, POLLIN, 0});
      auto now = std::chrono::steady_clock::now();
      // At most 20 ms, so the stop flag is noticed soon. A connection due in 5 ms cuts the wait to
      // 5, and an overdue one to 0.
      int wait = 20;
      for (const Pending& p : pending)
        wait = std::min(wait, static_cast<int>(std::max<long>(
                                  0, std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count())));
      poll(polled.data(), polled.size(), wait);
      // Read again because poll may have slept; with the earlier time an answer could fall due up
      // to 20 ms too soon.
      now = std::chrono::steady_clock::now();
      for (const pollfd& p : polled) {
        if ((p.revents & POLLIN) == 0) continue;
        for (int fd; (fd = accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) pending.push_back({fd, now + kAnswerAfter});
      }
      for (std::size_t i = 0; i < pending.size();) {
        if (pending[i].due > now) {
          ++i;
          continue;
        }
        static const char kGreeting[] = "Welcome to a loopback board\r\n";
        // The terminating null is not sent. A peer that has already gone gives an error here
        // instead of a SIGPIPE that would end the benchmark.
        ssize_t sent = send(pending[i].fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL);
        (void)sent;
        close(pending[i].fd);
        ++answered_;
        // The last entry fills the gap and i stays, so the moved entry is examined next.
        pending[i] = pending.back();
        pending.pop_back();
      }
    }
    for (const Pending& p : pending) close(p.fd);
  }

  std::vector<int> listeners_;
  std::vector<int> ports_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> answered_{0};
  std::thread server_;
};

// Runs the built tool with the arguments in directory; its exit status.
int RunTool(const std::string& directory, std::vector<std::string> args) {
  args.insert(args.begin(), VANTRELL_LIST_BINARY);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (directory + "/verify.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (directory + "/verify.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn leaves status at -1, which does not count as a normal exit, so it gives -1, as
  // does a tool killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  // A thousand listening sockets and the probes' own: more than the usual
  // soft limit of open files.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  Boards boards;
  char pattern[] = "/tmp/vantrell-verify-bench-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  {
    // The inner block closes the stream, so the whole list is written out before the tool starts.
    std::ofstream list(directory + "/VANTRELL.DAT", std::ios::binary);
    for (int i = 0; i < kBoards; ++i) {
      BbsEntry entry = ParseBbsList(bench::BoardLine(i + 1), 1).front();
      SetTailObject(entry, {{"service", EntryObject::array({{{"protocol", "telnet"},
                                                             {"address", "127.0.0.1"},
                                                             {"port", boards.Ports()[i]}}})}});
      list << FormatBbsLine(entry);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const int status = RunTool(directory, {"verify", "--jobs", std::to_string(kJobs)});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int answered = boards.Answered();
  std::filesystem::remove_all(directory);

  bench::Row("vantrell-list verify: 1000 loopback boards answering after 200 ms, --jobs 64",
             bench::Format("%.2f s (status %.0f, %.0f answered)", seconds, status, answered),
             "close to 3.1 s");
  // The cast keeps the fraction: 15.625 x 0.2 is 3.125 s, where integer division would give 15 and
  // 3 s.
  bench::Row("  reference: 1000 / 64 x 0.2 s; the delays one after another",
             bench::Format("%.2f s; %.0f s", kBoards / static_cast<double>(kJobs) * 0.2, kBoards * 0.2), "");
  // Only the tool's status decides the result; a slow run does not fail.
  return status == 0 ? 0 : 1;
}
