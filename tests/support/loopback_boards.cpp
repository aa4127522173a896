#include "tests/support/loopback_boards.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vantrell {
inline namespace test_support {

namespace {

// A socket bound to a free port of 127.0.0.1, and the port.
int BoundSocket(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // The port stays 0, so the kernel picks a free one, which getsockname then reads back.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

bool BoardConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; SIGPIPE would by default end the
    // whole test process.
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    // send may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool BoardConnection::ReadUntil(std::string_view needle, unsigned ms) {
  // One deadline for the whole call, so a peer that trickles bytes can't extend it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Searches all that was ever received, so a needle split over two reads is found, and one that
  // came earlier succeeds at once.
  while (received_.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd polled{fd_, POLLIN, 0};
    if (poll(&polled, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void BoardConnection::ReadUntilClosed(unsigned ms) {
  // The length is given because the literal begins with a NUL: without it the needle would be
  // empty and match at once.
  ReadUntil(std::string_view("\0never\0", 7), ms);
}

LoopbackBoard::LoopbackBoard(Script script, bool accepting, int backlog) : script_(std::move(script)) {
  listener_ = BoundSocket(&port_);
  listen(listener_, backlog);
  // Started last, since the thread uses the listener at once.
  if (accepting) acceptor_ = std::thread([this] { Accept(); });
}

LoopbackBoard::~LoopbackBoard() {
  stopping_ = true;
  // The acceptor must be gone before the listener closes and before connections_ is walked without
  // the lock. The joins then wait for each script to return.
  if (acceptor_.joinable()) acceptor_.join();
  close(listener_);
  for (std::thread& connection : connections_) connection.join();
}

std::vector<std::string> LoopbackBoard::Transcripts() {
  // A connection's transcript is kept once its script has seen the probe go.
  for (int waited = 0; waited < 500; ++waited) {
    {
      std::lock_guard lock(mutex_);
      // Waits up to 500 times 10 ms, about 5 s, then returns what there is. The order is that in
      // which connections ended, not that in which they were accepted.
      if (transcripts_.size() >= static_cast<std::size_t>(served_.load())) return transcripts_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex_);
  return transcripts_;
}

void LoopbackBoard::Accept() {
  while (!stopping_) {
    pollfd polled{listener_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stopping_ when nobody connects.
    if (poll(&polled, 1, 50) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++served_;
    int now = ++at_once_;
    // Raises the maximum without a lock: when another thread changed it first, the failed exchange
    // reloads most, and the loop ends once most is at least now.
    for (int most = most_at_once_; now > most && !most_at_once_.compare_exchange_weak(most, now);) {
    }
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] {
      BoardConnection connection(fd);
      script_(connection);
      // Lowered before the close, so a peer that reconnects on seeing the close isn't counted as
      // overlapping.
      --at_once_;
      close(fd);
      std::lock_guard inner(mutex_);
      transcripts_.push_back(connection.Received());
    });
  }
}

LoopbackConnections::LoopbackConnections(int port, int count) {
  for (int i = 0; i < count; ++i) {
    // Non-blocking, so connect returns at once even when the backlog is full.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fds_.push_back(fd);
  }
  // Give the kernel a moment to put them in the backlog.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

LoopbackConnections::~LoopbackConnections() {
  for (int fd : fds_) close(fd);
}

int ClosedLoopbackPort() {
  int port = 0;
  close(BoundSocket(&port));
  return port;
}

}  // namespace test_support
}  // namespace vantrell
