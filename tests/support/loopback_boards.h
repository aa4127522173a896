// Boards the tests start on 127.0.0.1: a listening port each, every
// connection served by a script of the test's own on a thread of its own,
// how many were served and at most at once counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrell {
inline namespace test_support {

// One connection as a script sees it.
class BoardConnection {
 public:
  explicit BoardConnection(int fd) : fd_(fd) {}
  // Sends all of bytes; false once the probe has gone.
  bool Send(std::string_view bytes);
  // Reads until needle has come (true), the peer closed or ms passed.
  bool ReadUntil(std::string_view needle, unsigned ms);
  // Reads until the peer closes or ms pass.
  void ReadUntilClosed(unsigned ms);
  // Everything the probe sent so far.
  const std::string& Received() const { return received_; }

 private:
  int fd_;
  std::string received_;
};

class LoopbackBoard {
 public:
  using Script = std::function<void(BoardConnection&)>;
  // Listens on a free port of 127.0.0.1 (backlog as given) and serves each
  // connection with script; accepting false leaves connections waiting in
  // the backlog.
  explicit LoopbackBoard(Script script, bool accepting = true, int backlog = 64);
  ~LoopbackBoard();
  LoopbackBoard(const LoopbackBoard&) = delete;
  LoopbackBoard& operator=(const LoopbackBoard&) = delete;

  int Port() const { return port_; }
  int Served() const { return served_; }
  int MostAtOnce() const { return most_at_once_; }
  // What the probe sent on each connection, once they have ended (waits a
  // moment for scripts still finishing).
  std::vector<std::string> Transcripts();

 private:
  void Accept();

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> served_{0}, at_once_{0}, most_at_once_{0};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<std::string> transcripts_;
  std::thread acceptor_;
};

// Connections opened to a port of 127.0.0.1 without waiting for them to be
// taken (they fill a backlog), closed when this goes.
class LoopbackConnections {
 public:
  LoopbackConnections(int port, int count);
  ~LoopbackConnections();
  LoopbackConnections(const LoopbackConnections&) = delete;
  LoopbackConnections& operator=(const LoopbackConnections&) = delete;

 private:
  std::vector<int> fds_;
};

// A port of 127.0.0.1 that nothing listens on (bound, then closed again).
int ClosedLoopbackPort();

}  // namespace test_support
}  // namespace vantrell
