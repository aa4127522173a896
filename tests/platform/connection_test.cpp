// Each kind of connection against a real peer made here: a socketpair, a
// pty pair, a loopback TCP listener, standard input and output.
#include "platform/connection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/peer_bytes.h"

using namespace vantrell;

namespace {

struct SocketPair {
  int door = -1;
  int peer = -1;
  SocketPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    peer = fds[1];
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    ClosePeer();
  }
  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
  std::string Setting() const { return "socket:" + std::to_string(door); }
};

void WriteBytes(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Sends all of text the way the output layer does: offer, and when the
// buffer is full, wait for it to drain and offer the rest.
void SendAll(Connection& connection, std::string_view text) {
  while (!text.empty()) {
    std::size_t taken = connection.SendBlock(text.data(), text.size());
    text.remove_prefix(taken);
    if (!text.empty()) ASSERT_TRUE(connection.Flush(10000));
  }
}

// Receives count bytes through CharAvail/ReadChar, waiting on the descriptor.
std::string Receive(Connection& connection, std::size_t count) {
  std::string got;
  for (int attempts = 0; got.size() < count && attempts < 200; ++attempts) {
    if (!connection.CharAvail()) {
      pollfd polled{connection.WaitDescriptor(), POLLIN, 0};
      poll(&polled, 1, 20);
      continue;
    }
    got.push_back(static_cast<char>(connection.ReadChar()));
  }
  return got;
}

TEST(SocketConnection, CarriesBothWaysAndLosesCarrierWhenThePeerCloses) {
  SocketPair pair;
  std::string error;
  auto connection = OpenConnection(pair.Setting(), 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;
  EXPECT_TRUE(connection->Carrier());

  EXPECT_EQ(connection->SendBlock("hello", 5), 5u);
  EXPECT_TRUE(connection->SendChar('\r'));
  EXPECT_FALSE(connection->OutputEmpty());  // still in the door's own buffer
  ASSERT_TRUE(connection->Flush(1000));
  EXPECT_EQ(ReadBytes(pair.peer, 6), "hello\r");

  WriteBytes(pair.peer, std::string("a\xff\r\n", 4));
  EXPECT_EQ(Receive(*connection, 4), std::string("a\xff\r\n", 4));  // telnet off: bytes as sent
  EXPECT_FALSE(connection->CharAvail());

  // The carrier is probed at most every 250 ms; the read sees the end at once.
  pair.ClosePeer();
  EXPECT_FALSE(connection->CharAvail());
  EXPECT_FALSE(connection->Carrier());
  EXPECT_EQ(connection->ReadChar(), -1);
  EXPECT_EQ(connection->WaitDescriptor(), -1);  // nothing left for the key wait to poll
  EXPECT_EQ(connection->SendBlock("gone", 4), 4u);  // a dead line swallows output
}

TEST(SocketConnection, TelnetModeDoublesIacOutAndStripsCommandsIn) {
  SocketPair pair;
  std::string error;
  auto connection = OpenConnection(pair.Setting(), 0, true, &error);
  ASSERT_NE(connection, nullptr) << error;
  std::string out("a\xff" "b", 3);
  EXPECT_EQ(connection->SendBlock(out.data(), out.size()), 3u);
  ASSERT_TRUE(connection->Flush(1000));
  EXPECT_EQ(ReadBytes(pair.peer, 4), std::string("a\xff\xff" "b", 4));

  WriteBytes(pair.peer, std::string("\xff\xfd\x01x\r\n\xff\xff", 8));
  EXPECT_EQ(Receive(*connection, 3), std::string("x\r\xff", 3));
}

TEST(SocketConnection, SlowReaderLosesNoBytes) {
  SocketPair pair;
  int small = 4096;
  setsockopt(pair.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string error;
  auto connection = OpenConnection(pair.Setting(), 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;

  std::string screen;
  for (int i = 0; screen.size() < 200000; ++i) screen += "line " + std::to_string(i) + "\r\n";
  std::string received;
  std::thread reader([&] {
    char buffer[100];
    while (received.size() < screen.size()) {
      pollfd polled{pair.peer, POLLIN, 0};
      if (poll(&polled, 1, 5000) <= 0) break;
      ssize_t n = read(pair.peer, buffer, sizeof buffer);  // small reads: the door waits on it
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  SendAll(*connection, screen);
  EXPECT_TRUE(connection->Flush(10000));
  reader.join();
  EXPECT_EQ(received.size(), screen.size());
  EXPECT_TRUE(received == screen);
}

TEST(SocketConnection, FlushReportsNoProgressWhileTheLineStaysUp) {
  SocketPair pair;
  std::string error;
  auto connection = OpenConnection(pair.Setting(), 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;
  std::string block(4096, 'x');
  // The peer never reads: the kernel's queue fills, then the door's buffer.
  for (int i = 0; i < 1000 && connection->SendBlock(block.data(), block.size()) == block.size(); ++i) {
  }
  EXPECT_FALSE(connection->Flush(50));
  EXPECT_TRUE(connection->Carrier());  // a stall, not a lost carrier
  pair.ClosePeer();                    // so the release at the end does not wait for it
}

TEST(PtyConnection, RawWhileOpenSettingsBackOnReleaseCarrierIsTheOtherSide) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_path = ptsname(master);
  int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);  // holds the settings to compare
  ASSERT_GE(slave, 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ICANON, 0u);

  std::string error;
  auto connection = OpenConnection("serial:" + slave_path, 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;
  termios now{};
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);

  EXPECT_TRUE(connection->Carrier());
  EXPECT_EQ(connection->SendBlock("A\nB", 3), 3u);
  ASSERT_TRUE(connection->Flush(1000));
  EXPECT_EQ(ReadBytes(master, 3), "A\nB");  // no LF to CR LF in raw mode
  WriteBytes(master, "k\r");
  EXPECT_EQ(Receive(*connection, 2), "k\r");  // no CR to LF, no line buffering

  connection->Release();
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag, cooked.c_lflag);
  EXPECT_EQ(now.c_iflag, cooked.c_iflag);
  EXPECT_EQ(now.c_oflag, cooked.c_oflag);

  connection = OpenConnection("serial:" + slave_path, 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;
  EXPECT_TRUE(connection->Carrier());
  close(master);  // the BBS's side of the pty goes away
  EXPECT_FALSE(connection->CharAvail());
  EXPECT_FALSE(connection->Carrier());
  close(slave);
}

TEST(TcpConnection, ConnectsWithoutNagleAndLosesCarrierWhenTheServerCloses) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string setting = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  std::string error;
  auto connection = OpenConnection(setting, 0, false, &error);
  ASSERT_NE(connection, nullptr) << error;
  int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  int nodelay = 0;
  socklen_t size = sizeof nodelay;
  getsockopt(connection->WaitDescriptor(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &size);
  EXPECT_NE(nodelay, 0);

  EXPECT_EQ(connection->SendBlock("hi", 2), 2u);
  ASSERT_TRUE(connection->Flush(1000));
  EXPECT_EQ(ReadBytes(server, 2), "hi");
  close(server);
  EXPECT_FALSE(connection->CharAvail());
  EXPECT_FALSE(connection->Carrier());
  close(listener);
}

TEST(StdioConnection, UsesStandardInputAndOutput) {
  SocketPair pair;
  int saved_in = dup(STDIN_FILENO);
  int saved_out = dup(STDOUT_FILENO);
  dup2(pair.door, STDIN_FILENO);
  dup2(pair.door, STDOUT_FILENO);
  std::string error;
  std::string got_out, got_in;
  bool carrier_before = false, carrier_after = true;
  {
    auto connection = OpenConnection("stdio", 0, false, &error);
    if (connection != nullptr) {
      connection->SendBlock("out", 3);
      connection->Flush(1000);
      got_out = ReadBytes(pair.peer, 3);
      WriteBytes(pair.peer, "in");
      got_in = Receive(*connection, 2);
      carrier_before = connection->Carrier();
      shutdown(pair.peer, SHUT_RDWR);
      connection->CharAvail();
      carrier_after = connection->Carrier();
    }
  }
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(got_out, "out");
  EXPECT_EQ(got_in, "in");
  EXPECT_TRUE(carrier_before);
  EXPECT_FALSE(carrier_after);
}

TEST(OpenConnection, RefusesWhatCannotBeOpened) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int refused_port = 0;
  {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    refused_port = ntohs(address.sin_port);
    close(probe);  // nothing listens there now
  }
  const std::string settings[] = {
      "bogus",
      "serial:",
      "serial:/nonexistent/device",
      "serial:/dev/null",  // opens, but is no terminal
      "socket:",
      "socket:abc",
      "socket:12x",
      "socket:-1",
      "socket:999999",
      "socket:" + std::to_string(pipe_fds[0]),  // open, but not a socket
      "tcp:127.0.0.1",
      "tcp:127.0.0.1:0",
      "tcp:127.0.0.1:70000",
      "tcp::23",
      "tcp:127.0.0.1:" + std::to_string(refused_port),
      "STDIO",
  };
  for (const std::string& setting : settings) {
    std::string error;
    EXPECT_EQ(OpenConnection(setting, 0, false, &error), nullptr) << setting;
    EXPECT_FALSE(error.empty()) << setting;
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// The sysop's screen is kept off the caller's side: standard output for
// stdio, the named device for serial; the other forms name no local device.
TEST(CallerDevice, TheCallersSideOfEachSetting) {
  const struct {
    std::string_view setting;
    int fd;
    std::string path;
  } cases[] = {
      {"stdio", STDOUT_FILENO, ""},
      {"serial:/dev/pts/7", -1, "/dev/pts/7"},
      {"serial:", -1, ""},
      {"socket:5", -1, ""},
      {"tcp:127.0.0.1:23", -1, ""},
      {"", -1, ""},
      {"STDIO", -1, ""},
  };
  for (const auto& c : cases) {
    CallerDevice device = CallerDeviceOf(c.setting);
    EXPECT_EQ(device.fd, c.fd) << c.setting;
    EXPECT_EQ(device.path, c.path) << c.setting;
  }
}

}  // namespace
