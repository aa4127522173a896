#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/connection.h"
#include "platform/signals.h"
#include "platform/telnet_filter.h"

namespace vantrell {
inline namespace platform {

namespace {

constexpr std::size_t kTransmitBufferSize = 4096;
// Below this many bytes waiting, another read is made.
constexpr std::size_t kReceiveLimit = 4096;
// The carrier is looked at no more often than this, so that a watch tick on
// every write costs no system call; read and write errors are seen at once.
constexpr std::int64_t kCarrierProbeIntervalMs = 250;
// Once the door is told to end, a stalled line is given up after this long,
// so the exit path finishes before the BBS's final kill.
constexpr unsigned kEndingFlushLimitMs = 2000;
// How long Release waits for the last output to leave.
constexpr unsigned kReleaseFlushLimitMs = 5000;
constexpr int kConnectTimeoutMs = 10000;

// The forms of an MX_COMM value.
constexpr std::string_view kStdioSetting = "stdio";
constexpr std::string_view kSerialPrefix = "serial:";
constexpr std::string_view kTtyPrefix = "tty:";
constexpr std::string_view kSocketPrefix = "socket:";
constexpr std::string_view kTcpPrefix = "tcp:";

// A clock for time-outs that needs no system call (vDSO) and never jumps.
std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The failed step and the system's reason, for the debug log.
std::string ErrorText(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// How the carrier of a line is found.
enum class CarrierLine { Dcd, PeerOpen };

// A descriptor's settings before the door changed them.
struct SavedSettings {
  int fd = -1;
  int flags = 0;
  bool tty = false;
  termios settings{};
};

// Every kind of connection is one or two descriptors (input and output) with
// a transmit buffer in front; they differ only in how they are opened and in
// how the carrier is found.
class DescriptorConnection final : public Connection {
 public:
  DescriptorConnection(int in_fd, int out_fd, bool is_socket, bool owned, bool telnet)
      : in_fd_(in_fd), out_fd_(out_fd), is_socket_(is_socket), owned_(owned), telnet_(telnet) {}

  // The line settings go back; a descriptor the door opened itself is closed.
  ~DescriptorConnection() override {
    Release();
    if (owned_) close(in_fd_);
  }

  // Puts a tty in raw mode and the descriptor in non-blocking mode, keeping
  // what was there for Release. False when the descriptor is not open.
  bool Adopt(int fd) {
    for (const SavedSettings& saved : saved_)
      if (saved.fd == fd) return true;
    SavedSettings saved;
    saved.fd = fd;
    saved.flags = fcntl(fd, F_GETFL);
    if (saved.flags < 0) return false;
    saved.tty = isatty(fd) != 0 && tcgetattr(fd, &saved.settings) == 0;
    if (saved.tty) {
      termios raw = saved.settings;
      cfmakeraw(&raw);
      raw.c_cflag |= CREAD;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &raw);
    }
    fcntl(fd, F_SETFL, saved.flags | O_NONBLOCK);
    saved_.push_back(saved);
    return true;
  }

  // How Carrier finds out whether the caller is still there.
  void UseCarrierLine(CarrierLine line) { line_ = line; }

  std::size_t SendBlock(const char* data, std::size_t size) override {
    // A dead line swallows output; the next watch tick ends the door.
    if (broken_) return size;
    std::size_t taken = 0;
    while (taken < size) {
      std::size_t count = Put(data + taken, size - taken);
      if (count == 0) {
        // Full: written out now, the way the driver's buffer drained.
        WriteOut();
        if (broken_) return size;
        count = Put(data + taken, size - taken);
        if (count == 0) break;
      }
      taken += count;
    }
    if (Room() == 0) WriteOut();
    return taken;
  }

  bool SendChar(char c) override { return SendBlock(&c, 1) == 1; }

  bool CharAvail() override {
    if (rx_pos_ < rx_.size()) return true;
    Pump();
    return rx_pos_ < rx_.size();
  }

  int ReadChar() override {
    while (rx_pos_ >= rx_.size()) {
      if (broken_) return -1;
      pollfd polled{in_fd_, POLLIN, 0};
      if (poll(&polled, 1, -1) < 0 && errno == EINTR && TerminationRequested()) return -1;
      Pump();
    }
    auto byte = static_cast<unsigned char>(rx_[rx_pos_++]);
    if (rx_pos_ == rx_.size()) {
      rx_.clear();
      rx_pos_ = 0;
    }
    return byte;
  }

  bool Carrier() override {
    if (broken_) return false;
    std::int64_t now = MonotonicMs();
    if (probed_ && now - last_probe_ < kCarrierProbeIntervalMs) return true;
    probed_ = true;
    last_probe_ = now;
    if (line_ == CarrierLine::Dcd) {
      int status = 0;
      if (ioctl(in_fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) == 0) MarkBroken();
    }
    ProbeHangUp(in_fd_, POLLRDHUP);
    if (out_fd_ != in_fd_) ProbeHangUp(out_fd_, 0);
    return !broken_;
  }

  bool OutputEmpty() override {
    if (broken_) return true;
    if (tx_len_ > 0) return false;
    int queued = 0;
    return ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
  }

  bool Flush(unsigned timeout_ms) override {
    std::int64_t last_progress = MonotonicMs();
    bool hung_up = false;
    for (;;) {
      std::size_t before = tx_len_;
      WriteOut();
      if (broken_) return false;
      if (tx_len_ == 0) return true;
      std::int64_t now = MonotonicMs();
      if (tx_len_ < before) {
        last_progress = now;
      } else if (hung_up) {
        MarkBroken();  // the kernel reports a hang-up and takes nothing
        return false;
      }
      unsigned limit = TerminationRequested() ? std::min(timeout_ms, kEndingFlushLimitMs) : timeout_ms;
      std::int64_t waited = now - last_progress;
      if (waited >= limit) {
        if (TerminationRequested()) MarkBroken();
        return false;
      }
      pollfd polled{out_fd_, POLLOUT, 0};
      poll(&polled, 1, static_cast<int>(limit - waited));
      hung_up = (polled.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
  }

  void SetFlowControl() override {
    for (const SavedSettings& saved : saved_) {
      if (!saved.tty) continue;
      termios settings{};
      if (tcgetattr(saved.fd, &settings) != 0) continue;
      settings.c_cflag |= CRTSCTS;
      settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
      tcsetattr(saved.fd, TCSANOW, &settings);
    }
  }

  int WaitDescriptor() const override { return broken_ ? -1 : in_fd_; }

  bool HangUpWakesWait() const override { return line_ != CarrierLine::Dcd; }

  // After Release the connection takes no more output: the door is ending.
  void Release() override {
    if (saved_.empty()) return;
    Flush(kReleaseFlushLimitMs);
    MarkBroken();
    // In reverse, so a tty adopted twice (standard input and output) ends
    // with the settings it had before the first.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
      if (saved->tty) tcsetattr(saved->fd, TCSADRAIN, &saved->settings);
      fcntl(saved->fd, F_SETFL, saved->flags);
    }
    saved_.clear();
  }

 private:
  // Free bytes in the transmit buffer.
  std::size_t Room() const { return kTransmitBufferSize - tx_len_; }

  // Copies what fits of data into the transmit buffer; returns the count taken.
  std::size_t Put(const char* data, std::size_t size) {
    if (!telnet_) {
      std::size_t count = std::min(size, Room());
      std::memcpy(tx_ + tx_len_, data, count);
      tx_len_ += count;
      return count;
    }
    std::size_t taken = 0;
    while (taken < size) {
      bool iac = static_cast<std::uint8_t>(data[taken]) == kTelnetIac;
      if (Room() < (iac ? 2u : 1u)) break;
      tx_[tx_len_++] = data[taken];
      if (iac) tx_[tx_len_++] = data[taken];
      ++taken;
    }
    return taken;
  }

  // Writes what the kernel takes now without waiting.
  void WriteOut() {
    std::size_t done = 0;
    while (done < tx_len_) {
      ssize_t count = is_socket_ ? send(out_fd_, tx_ + done, tx_len_ - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : write(out_fd_, tx_ + done, tx_len_ - done);
      if (count > 0) {
        done += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      } else {
        MarkBroken();  // EPIPE, ECONNRESET, EIO: the caller is gone
        return;
      }
    }
    std::memmove(tx_, tx_ + done, tx_len_ - done);
    tx_len_ -= done;
  }

  // Reads what the kernel has without waiting.
  void Pump() {
    if (broken_ || rx_.size() - rx_pos_ >= kReceiveLimit) return;
    char chunk[1024];
    ssize_t count = read(in_fd_, chunk, sizeof chunk);
    if (count > 0) {
      std::string_view received(chunk, static_cast<std::size_t>(count));
      if (telnet_)
        telnet_filter_.Receive(received, &rx_);
      else
        rx_.append(received);
    } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      MarkBroken();  // end of file, hang-up or a read error
    }
  }

  // A hang-up, an error or the peer's end of stream on fd loses the carrier.
  void ProbeHangUp(int fd, short extra_events) {
    pollfd polled{fd, extra_events, 0};
    if (poll(&polled, 1, 0) > 0 && (polled.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0)
      MarkBroken();
  }

  // The line is gone: what is buffered cannot be delivered any more.
  void MarkBroken() {
    broken_ = true;
    tx_len_ = 0;
  }

  int in_fd_;
  int out_fd_;
  bool is_socket_;
  bool owned_;
  bool telnet_;
  CarrierLine line_ = CarrierLine::PeerOpen;
  std::vector<SavedSettings> saved_;
  bool broken_ = false;
  bool probed_ = false;
  std::int64_t last_probe_ = 0;
  char tx_[kTransmitBufferSize];
  std::size_t tx_len_ = 0;
  std::string rx_;
  std::size_t rx_pos_ = 0;
  TelnetFilter telnet_filter_;
};

// A decimal number 0..max with nothing else around it.
bool ParseNumber(std::string_view text, int max, int* value) {
  if (text.empty() || text.size() > 9) return false;
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, *value);
  return failure == std::errc() && stop == end && *value >= 0 && *value <= max;
}

// No connection, and why.
std::unique_ptr<Connection> Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return nullptr;
}

// A serial device or pty named by its path.
std::unique_ptr<Connection> OpenSerial(const std::string& path, bool telnet, std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, ErrorText(path));
  termios settings{};
  if (isatty(fd) == 0 || tcgetattr(fd, &settings) != 0) {
    close(fd);
    return Fail(error, path + ": not a serial device or terminal");
  }
  auto connection = std::make_unique<DescriptorConnection>(fd, fd, false, true, telnet);
  connection->Adopt(fd);
  // A pty has no modem lines: its carrier is the other side still being open.
  int status = 0;
  connection->UseCarrierLine(ioctl(fd, TIOCMGET, &status) == 0 ? CarrierLine::Dcd : CarrierLine::PeerOpen);
  return connection;
}

// A serial line or pty the BBS left open as descriptor N (a drop file's
// comm handle); the door takes it as it is and leaves it open.
std::unique_ptr<Connection> OpenInheritedLine(std::string_view number, bool telnet, std::string* error) {
  int fd = -1;
  if (!ParseNumber(number, 1 << 20, &fd)) return Fail(error, "tty: not a descriptor number");
  termios settings{};
  if (fcntl(fd, F_GETFL) < 0) return Fail(error, "tty: descriptor " + std::to_string(fd) + " is not open");
  if (isatty(fd) == 0 || tcgetattr(fd, &settings) != 0)
    return Fail(error, "tty: descriptor " + std::to_string(fd) + " is not a serial line or terminal");
  auto connection = std::make_unique<DescriptorConnection>(fd, fd, false, false, telnet);
  connection->Adopt(fd);
  int status = 0;
  connection->UseCarrierLine(ioctl(fd, TIOCMGET, &status) == 0 ? CarrierLine::Dcd : CarrierLine::PeerOpen);
  return connection;
}

// Standard input and output, as the BBS set them up.
std::unique_ptr<Connection> OpenStdio(bool telnet, std::string* error) {
  if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0)
    return Fail(error, "stdio: standard input or output is not open");
  struct stat out_status {};
  bool is_socket = fstat(STDOUT_FILENO, &out_status) == 0 && S_ISSOCK(out_status.st_mode);
  auto connection = std::make_unique<DescriptorConnection>(STDIN_FILENO, STDOUT_FILENO, is_socket, false, telnet);
  connection->Adopt(STDIN_FILENO);
  connection->Adopt(STDOUT_FILENO);
  return connection;
}

// A connected stream socket the BBS left open as descriptor N.
std::unique_ptr<Connection> OpenInheritedSocket(std::string_view number, bool telnet, std::string* error) {
  int fd = -1;
  if (!ParseNumber(number, 1 << 20, &fd)) return Fail(error, "socket: not a descriptor number");
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return Fail(error, "socket: not an open socket");
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return Fail(error, "socket: not a stream socket");
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0)
    return Fail(error, "socket: not connected");
  auto connection = std::make_unique<DescriptorConnection>(fd, fd, true, false, telnet);
  connection->Adopt(fd);
  return connection;
}

// Connects one address within the time limit; the descriptor or -1.
int ConnectWithin(const addrinfo& address, int timeout_ms) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      close(fd);
      return -1;
    }
    pollfd polled{fd, POLLOUT, 0};
    int failure = 0;
    socklen_t length = sizeof failure;
    if (poll(&polled, 1, timeout_ms) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0 ||
        failure != 0) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

// A TCP connection to HOST:PORT ([v6 address]:PORT too).
std::unique_ptr<Connection> OpenTcp(std::string_view target, bool telnet, std::string* error) {
  std::size_t colon = target.rfind(':');
  if (colon == std::string_view::npos) return Fail(error, "tcp: HOST:PORT expected");
  std::string host(target.substr(0, colon));
  int port = 0;
  if (!ParseNumber(target.substr(colon + 1), 65535, &port) || port == 0) return Fail(error, "tcp: bad port");
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return Fail(error, "tcp: no host");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0)
    return Fail(error, "tcp: cannot resolve " + host);
  int fd = -1;
  for (addrinfo* address = addresses; address != nullptr && fd < 0; address = address->ai_next)
    fd = ConnectWithin(*address, kConnectTimeoutMs);
  freeaddrinfo(addresses);
  if (fd < 0) return Fail(error, "tcp: cannot connect to " + std::string(target));
  // The door's own buffer gathers a screen into one write; Nagle would only delay it.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto connection = std::make_unique<DescriptorConnection>(fd, fd, true, true, telnet);
  connection->Adopt(fd);
  return connection;
}

// The device path of a "serial:PATH" value; empty for any other.
std::string_view SerialPath(std::string_view setting) {
  return setting.starts_with(kSerialPrefix) ? setting.substr(kSerialPrefix.size()) : std::string_view();
}

// The descriptor number of a "tty:N" or "socket:N" value; -1 for any other.
int InheritedDescriptor(std::string_view setting) {
  int fd = -1;
  for (std::string_view prefix : {kTtyPrefix, kSocketPrefix})
    if (setting.starts_with(prefix) && ParseNumber(setting.substr(prefix.size()), 1 << 20, &fd)) return fd;
  return -1;
}

// Both names lead to the same open file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsConnectionSetting(std::string_view setting) {
  if (setting == kStdioSetting || !SerialPath(setting).empty() || InheritedDescriptor(setting) >= 0) return true;
  if (!setting.starts_with(kTcpPrefix)) return false;
  std::string_view target = setting.substr(kTcpPrefix.size());
  std::size_t colon = target.rfind(':');
  int port = 0;
  return colon != std::string_view::npos && colon > 0 && ParseNumber(target.substr(colon + 1), 65535, &port) &&
         port != 0;
}

bool LeadsToCaller(int fd, std::string_view setting) {
  struct stat target {};
  if (fstat(fd, &target) != 0) return false;
  if (S_ISSOCK(target.st_mode)) return true;
  struct stat line {};
  if (setting == kStdioSetting)
    return (fstat(STDIN_FILENO, &line) == 0 && SameFile(line, target)) ||
           (fstat(STDOUT_FILENO, &line) == 0 && SameFile(line, target));
  if (int inherited = InheritedDescriptor(setting); inherited >= 0)
    return fstat(inherited, &line) == 0 && SameFile(line, target);
  std::string path(SerialPath(setting));
  return !path.empty() && stat(path.c_str(), &line) == 0 && (SameFile(line, target) ||
                                                             (S_ISCHR(line.st_mode) && line.st_rdev == target.st_rdev));
}

bool IsOpenDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; }

CallerDevice CallerDeviceOf(std::string_view setting) {
  if (setting == kStdioSetting) return CallerDevice{STDOUT_FILENO, ""};
  if (setting.starts_with(kTtyPrefix)) return CallerDevice{InheritedDescriptor(setting), ""};
  return CallerDevice{-1, std::string(SerialPath(setting))};
}

std::unique_ptr<Connection> OpenConnection(std::string_view setting, int comm_port, bool telnet, std::string* error) {
  if (setting.empty()) return OpenSerial("/dev/ttyS" + std::to_string(comm_port), telnet, error);
  if (setting == kStdioSetting) return OpenStdio(telnet, error);
  if (!SerialPath(setting).empty()) return OpenSerial(std::string(SerialPath(setting)), telnet, error);
  if (setting.starts_with(kTtyPrefix)) return OpenInheritedLine(setting.substr(kTtyPrefix.size()), telnet, error);
  if (setting.starts_with(kSocketPrefix)) return OpenInheritedSocket(setting.substr(kSocketPrefix.size()), telnet, error);
  if (setting.starts_with(kTcpPrefix)) return OpenTcp(setting.substr(kTcpPrefix.size()), telnet, error);
  std::string hint = setting.starts_with("/") ? " (a device is named serial:" + std::string(setting) + ")" : "";
  return Fail(error, "MX_COMM: unknown connection " + std::string(setting) + hint);
}

}  // namespace platform
}  // namespace vantrell
