#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/terminal.h"

namespace vantrell {
inline namespace platform {

namespace {
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
// Copies of the standard descriptors go above them, so they never fill a gap.
constexpr int kFirstPrivateDescriptor = 3;
constexpr int kWriteWaitMs = 1000;
constexpr char kColoursAndCursorBack[] = "\x1b[0m\x1b[?25h";

// What the first set one of LC_ALL, LC_CTYPE, LANG says: a UTF-8 character
// set or another; nothing when none is set or it is C or POSIX, which a
// system without a configured locale gives whatever the terminal is.
std::optional<bool> LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text;
    for (const char* c = value; *c != '\0'; ++c)
      if (*c != '-' && *c != '_') text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    if (text == "c" || text == "posix") return std::nullopt;
    return text.find("utf8") != std::string::npos;
  }
  return std::nullopt;
}

// The same device or file (device, inode and device number of a special file).
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// Two descriptors lead to the same device or file.
bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && SameFile(sa, sb);
}

// A descriptor and a path lead to the same device or file.
bool SameFile(int fd, const std::string& path) {
  struct stat sa {}, sb {};
  return fstat(fd, &sa) == 0 && stat(path.c_str(), &sb) == 0 && SameFile(sa, sb);
}

// A terminal device of our own, in raw mode until Restore.
class TtyTerminal : public LocalTerminal {
 public:
  // Takes the terminal over in raw mode, its settings kept for Restore. A
  // descriptor shared with the door's parent gets its file status flags
  // (shared_flags) back too.
  explicit TtyTerminal(int fd, int shared_flags = -1)
      : fd_(fd), locale_(LocaleIsUtf8()), utf8_(locale_.value_or(false)), shared_flags_(shared_flags) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    have_saved_ = true;
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Ctrl-C arrives as a byte, also on a terminal that is not the door's own.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  // The terminal is given back however the door ends.
  ~TtyTerminal() override { Restore(); }

  // A terminal that went away loses what is drawn; the door goes on.
  void Write(std::string_view bytes) override {
    while (!bytes.empty() && fd_ >= 0) {
      ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && errno == EAGAIN) {
        pollfd wait{fd_, POLLOUT, 0};
        if (poll(&wait, 1, kWriteWaitMs) <= 0) return;
      } else {
        return;
      }
    }
  }

  bool ByteAvail() override { return next_ < filled_ || Fill(); }

  int ReadByte() override {
    if (!ByteAvail()) return -1;
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  int InputDescriptor() const override { return gone_ ? -1 : fd_; }
  bool Utf8() const override { return utf8_; }
  bool CharsetKnown() const override { return locale_.has_value(); }
  void SetUtf8(bool utf8) override { utf8_ = utf8; }

  void Restore() override {
    if (fd_ < 0) return;
    Write(kColoursAndCursorBack);
    if (have_saved_) tcsetattr(fd_, TCSADRAIN, &saved_);
    if (shared_flags_ >= 0) fcntl(fd_, F_SETFL, shared_flags_);
    close(fd_);
    fd_ = -1;
  }

 private:
  // Reads what is waiting without blocking; a hung-up terminal stops being
  // polled, so the key wait cannot spin on it.
  bool Fill() {
    if (fd_ < 0 || gone_) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
    ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      next_ = 0;
      filled_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) gone_ = true;
    return false;
  }

  int fd_;
  std::optional<bool> locale_;
  bool utf8_;
  int shared_flags_;
  termios saved_{};
  bool have_saved_ = false;
  bool gone_ = false;
  char buffer_[64];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

// A descriptor of our own for the terminal; null when it is not a terminal.
std::unique_ptr<LocalTerminal> OpenTty(const char* path) {
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<TtyTerminal>(fd);
}

// The terminal on standard output through a descriptor the door was given
// (standard output, or standard input on the same terminal) that is open for
// reading and writing; null with *error set when there is none. The copy
// shares its file status with the parent's, which gets it back at Restore.
std::unique_ptr<LocalTerminal> ShareStandardTerminal(const std::string& name, int open_errno, std::string* error) {
  for (int fd : {kStandardOutput, kStandardInput}) {
    if (fd != kStandardOutput && !SameFile(fd, kStandardOutput)) continue;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) continue;
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
    if (copy < 0) continue;
    fcntl(copy, F_SETFL, flags | O_NONBLOCK);
    return std::make_unique<TtyTerminal>(copy, flags);
  }
  if (error != nullptr)
    *error = "the terminal on standard output" + (name.empty() ? std::string() : " (" + name + ")") +
             " cannot be the sysop's screen: " +
             (open_errno != 0 ? "it does not open by its name (" + std::string(std::strerror(open_errno)) + "), and " : "") +
             "neither standard output nor standard input is open on it for reading and writing; "
             "give --screen none, or --screen with a terminal this user may open";
  return nullptr;
}
}  // namespace

std::unique_ptr<LocalTerminal> OpenLocalTerminal(std::string_view screen_setting, int caller_fd,
                                                 std::string_view caller_path, std::string* error) {
  if (screen_setting == "none") return nullptr;
  if (!screen_setting.empty()) return OpenTty(std::string(screen_setting).c_str());
  if (!isatty(kStandardOutput)) return nullptr;
  if (caller_fd >= 0 && (caller_fd == kStandardOutput || SameFile(caller_fd, kStandardOutput))) return nullptr;
  // A BBS that names its pty or serial line for the caller may have left the
  // same device on standard output: the sysop's screen must not go there.
  if (!caller_path.empty() && SameFile(kStandardOutput, std::string(caller_path))) return nullptr;
  const char* name = ttyname(kStandardOutput);
  errno = 0;
  if (name != nullptr)
    if (std::unique_ptr<LocalTerminal> terminal = OpenTty(name)) return terminal;
  return ShareStandardTerminal(name != nullptr ? name : "", name != nullptr ? errno : 0, error);
}

bool IsTerminal(int descriptor) { return isatty(descriptor) == 1; }

}  // namespace platform
}  // namespace vantrell
