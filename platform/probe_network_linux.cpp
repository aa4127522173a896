/*
 * Looks up host names and runs TCP connections for many peers from one calling thread, which
 * blocks only in a single poll. Names that need a resolver go through a shared queue to detached
 * threads started on demand, while names under .invalid and numeric addresses are answered
 * straight away. Either way the answer lands in the same queue and a byte on its pipe ends the
 * poll, so Wait hands out both ready sockets and finished lookups. A pending connection goes from
 * StartConnect through Wait to FinishConnect.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/probe_network.h"

namespace vantrell {
inline namespace platform {

namespace {

// Holds its own copy of the host, since a lookup thread may read it long after StartLookup has
// returned.
struct LookupRequest {
  std::uint64_t id;
  std::string host;
  int port;
};

// getaddrinfo's answer for host and port; numeric_only asks nobody and fails
// at once for a name.
LookupAnswer LookUp(const LookupRequest& request, bool numeric_only) {
  LookupAnswer answer;
  answer.id = request.id;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numeric_only ? AI_NUMERICHOST : 0);
  addrinfo* found = nullptr;
  const std::string port = std::to_string(request.port);
  int status = getaddrinfo(request.host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    // Only these two codes mean that the name has no address; a name server that gives no answer
    // (EAI_AGAIN) counts as Failed.
    answer.outcome = status == EAI_NONAME || status == EAI_NODATA ? LookupOutcome::NoSuchHost : LookupOutcome::Failed;
    answer.error = gai_strerror(status);
    return answer;
  }
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    if (at->ai_family != AF_INET && at->ai_family != AF_INET6) continue;
    NetAddress address;
    // Copied out because freeaddrinfo releases the list below; the bytes go back to connect
    // unchanged.
    address.socket_address.assign(reinterpret_cast<const char*>(at->ai_addr), at->ai_addrlen);
    char text[INET6_ADDRSTRLEN] = "";
    const void* raw = at->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(at->ai_addr)->sin6_addr);
    inet_ntop(at->ai_family, raw, text, sizeof text);
    address.text = text;
    // The first of equal addresses stays, which keeps the resolver's order of preference.
    bool repeated = false;
    for (const NetAddress& kept : answer.addresses) repeated = repeated || kept.socket_address == address.socket_address;
    if (!repeated) answer.addresses.push_back(std::move(address));
  }
  freeaddrinfo(found);
  answer.outcome = answer.addresses.empty() ? LookupOutcome::NoSuchHost : LookupOutcome::Found;
  if (answer.addresses.empty()) answer.error = "no internet address";
  return answer;
}

// What the lookup threads and the waiting probe share. The threads hold it
// too, so one still blocked in getaddrinfo when the probing ends finds it
// alive, finishes and goes.
struct LookupQueue {
  std::mutex mutex;
  std::condition_variable more;
  std::deque<LookupRequest> requests;
  std::vector<LookupAnswer> answers;
  // Set under the mutex and never cleared, so a waiting thread cannot miss it.
  bool stopping = false;
  int idle = 0;     // threads waiting for a request
  int threads = 0;  // threads started
  int wake[2] = {-1, -1};  // a byte on the pipe wakes the wait when answers are ready

  // Runs when the last holder lets go, so a thread that finishes late still writes to this pipe
  // and not to a descriptor number reused elsewhere.
  ~LookupQueue() {
    for (int fd : wake)
      if (fd >= 0) close(fd);
  }

  // Takes the mutex itself, so the caller must not hold it.
  void Answer(LookupAnswer answer) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
    char byte = 1;
    ssize_t written = write(wake[1], &byte, 1);  // a full pipe already wakes the wait
    (void)written;
  }
};

// One lookup thread: takes requests until the probing ends.
void LookupThread(std::shared_ptr<LookupQueue> queue) {
  for (;;) {
    LookupRequest request;
    {
      std::unique_lock lock(queue->mutex);
      ++queue->idle;
      queue->more.wait(lock, [&] { return queue->stopping || !queue->requests.empty(); });
      --queue->idle;
      // Checked before the queue is touched: it may be empty here, and requests still queued at
      // the end are dropped.
      if (queue->stopping) return;
      request = std::move(queue->requests.front());
      queue->requests.pop_front();
    }
    // Looked up with the mutex released, so a slow name holds up neither the other threads nor
    // Wait.
    queue->Answer(LookUp(request, false));
  }
}

// The socket layer's reason as an outcome.
ConnectOutcome OutcomeOf(int error) {
  switch (error) {
    case 0:
      return ConnectOutcome::Connected;
    case EINPROGRESS:
      return ConnectOutcome::Pending;
    case ECONNREFUSED:
      return ConnectOutcome::Refused;
    case ETIMEDOUT:
      return ConnectOutcome::TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    // With no local address or no support for the family, this machine cannot reach the peer, so
    // both count as unreachable.
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
      return ConnectOutcome::Unreachable;
    default:
      return ConnectOutcome::Failed;
  }
}

class SystemNetwork : public ProbeNetwork {
 public:
  explicit SystemNetwork(int lookup_threads)
      : queue_(std::make_shared<LookupQueue>()), most_threads_(lookup_threads < 1 ? 1 : lookup_threads) {
    // Non-blocking at both ends: Answer must not block on a full pipe while it holds the mutex,
    // and the draining loop in Wait ends when the pipe is empty.
    if (pipe2(queue_->wake, O_NONBLOCK | O_CLOEXEC) != 0) queue_->wake[0] = queue_->wake[1] = -1;
  }

  // Does not wait for the threads: idle ones wake and leave, busy ones leave after their lookup.
  // The lock is released before queue_ gives up its reference.
  ~SystemNetwork() override {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    queue_->more.notify_all();
  }

  std::uint64_t NowMs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
  }

  void StartLookup(std::uint64_t id, const std::string& host, int port) override {
    LookupRequest request{id, host, port};
    if (UnderInvalid(host)) {
      LookupAnswer answer{id, LookupOutcome::NoSuchHost, {}, "a name under .invalid never exists"};
      queue_->Answer(std::move(answer));
      return;
    }
    // An address written as digits needs no thread.
    if (LookupAnswer numeric = LookUp(request, true); numeric.outcome == LookupOutcome::Found) {
      queue_->Answer(std::move(numeric));
      return;
    }
    if (queue_->wake[0] < 0) {
      queue_->Answer(LookupAnswer{id, LookupOutcome::Failed, {}, "no pipe for the lookups"});
      return;
    }
    std::lock_guard lock(queue_->mutex);
    queue_->requests.push_back(std::move(request));
    // A notified thread counts as idle until it has the mutex again, so idle is compared with the
    // queue's length and not with 0. With one idle thread and two requests queued, 1 < 2 starts
    // another thread if the limit allows.
    if (queue_->idle < static_cast<int>(queue_->requests.size()) && queue_->threads < most_threads_) {
      ++queue_->threads;
      std::thread(LookupThread, queue_).detach();
    }
    queue_->more.notify_one();
  }

  int StartConnect(const NetAddress& address, ConnectOutcome* outcome, std::string* error) override {
    const auto* where = reinterpret_cast<const sockaddr*>(address.socket_address.data());
    // The family is read from these bytes below, so they must at least hold it.
    if (address.socket_address.size() < sizeof(sa_family_t)) {
      *outcome = ConnectOutcome::Failed;
      *error = "no address";
      return -1;
    }
    int fd = socket(where->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      *outcome = OutcomeOf(errno);
      *error = std::strerror(errno);
      return -1;
    }
    int status = connect(fd, where, static_cast<socklen_t>(address.socket_address.size()));
    *outcome = OutcomeOf(status == 0 ? 0 : errno);
    // From here the caller owns the handle and must Close it; on any other outcome it is closed
    // here.
    if (*outcome == ConnectOutcome::Connected || *outcome == ConnectOutcome::Pending) return fd;
    *error = std::strerror(errno);
    // Closed only after the error text is taken, since close may change errno.
    close(fd);
    return -1;
  }

  ConnectOutcome FinishConnect(int handle, std::string* error) override {
    int problem = 0;
    socklen_t length = sizeof problem;
    // SO_ERROR is also 0 while the attempt is still under way, which would read as Connected;
    // hence the wait for readiness first.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &problem, &length) != 0) problem = errno;
    if (problem != 0) *error = std::strerror(problem);
    return OutcomeOf(problem);
  }

  long Send(int handle, std::string_view bytes) override {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    ssize_t sent = send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent < 0 ? -1 : static_cast<long>(sent);
  }

  long Receive(int handle, char* buffer, std::size_t size) override {
    ssize_t got = recv(handle, buffer, size, MSG_DONTWAIT);
    if (got >= 0) return static_cast<long>(got);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kReceiveNothing : kReceiveBroken;
  }

  void Close(int handle) override { close(handle); }

  void Wait(std::span<const NetWatch> watches, unsigned ms, std::vector<int>* ready,
            std::vector<LookupAnswer>* answers) override {
    polled_.clear();
    for (const NetWatch& watch : watches)
      polled_.push_back({watch.handle, static_cast<short>(watch.writable ? POLLOUT : POLLIN), 0});
    // The pipe comes last, and the loop below stops before it; poll ignores it when its descriptor
    // is -1.
    polled_.push_back({queue_->wake[0], POLLIN, 0});
    int count = poll(polled_.data(), polled_.size(), static_cast<int>(ms));
    if (count > 0) {
      // Any event counts, errors and hang-ups too, so a refused connection is reported as ready
      // and FinishConnect can tell why.
      for (std::size_t i = 0; i + 1 < polled_.size(); ++i)
        if (polled_[i].revents != 0) ready->push_back(polled_[i].fd);
    }
    // Drained before the answers are taken: one arriving in between leaves its byte and at worst
    // wakes the next Wait for nothing. The other way round, its byte could be lost while it still
    // sat in the queue.
    char drain[64];
    while (queue_->wake[0] >= 0 && read(queue_->wake[0], drain, sizeof drain) > 0) {
    }
    std::lock_guard lock(queue_->mutex);
    for (LookupAnswer& answer : queue_->answers) answers->push_back(std::move(answer));
    queue_->answers.clear();
  }

 private:
  std::shared_ptr<LookupQueue> queue_;
  int most_threads_;
  // Kept between calls to Wait so its memory is reused.
  std::vector<pollfd> polled_;
};

}  // namespace

bool UnderInvalid(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  if (host.size() < 7) return false;
  // "Board.INVALID." loses its final dot, its tail becomes "invalid" and the character before it
  // is '.', so it matches; "notinvalid" has a 't' there and does not.
  std::string tail(host.substr(host.size() - 7));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == "invalid" && (host.size() == 7 || host[host.size() - 8] == '.');
}

std::unique_ptr<ProbeNetwork> SystemProbeNetwork(int lookup_threads) {
  return std::make_unique<SystemNetwork>(lookup_threads);
}

}  // namespace platform
}  // namespace vantrell
