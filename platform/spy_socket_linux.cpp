#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/spy_socket.h"

namespace vantrell {
inline namespace platform {

namespace {

constexpr int kListenBacklog = 8;
constexpr char kPidLine[] = "Pid: ";

// The text of the last system error.
std::string ErrorText() { return std::strerror(errno); }

// The user of the process at the other end of a connected Unix socket.
bool PeerUser(int fd, uid_t* user) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  *user = peer.uid;
  return true;
}

// A node name is letters and digits only, so it can never leave the directory.
bool ValidNode(std::string_view node) {
  if (node.empty()) return false;
  return std::all_of(node.begin(), node.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The directory without trailing separators ("/" stays).
std::string DirectoryOf(std::string_view directory) {
  std::string dir(directory);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Fills a socket address; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Makes the directory and any missing parent with mode 0700.
bool MakeDirectories(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (!MakeDirectories(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file at path is the one identified by (device, inode).
bool StillSame(const std::string& path, dev_t device, ino_t inode) {
  struct stat now {};
  return lstat(path.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
}

// How a connection attempt to an existing socket went.
enum class Probe { Live, Stale, Refused };

// A door listens on path when a connection is taken or queued; a socket no
// process listens on any more refuses it.
Probe ProbeSocket(const std::string& path, int* error) {
  sockaddr_un address;
  if (!SocketAddress(path, &address)) return Probe::Refused;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Probe::Refused;
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  *error = errno;
  close(fd);
  if (result == 0 || *error == EAGAIN || *error == EINPROGRESS) return Probe::Live;
  if (*error == ECONNREFUSED) return Probe::Stale;
  return Probe::Refused;
}

class SocketViewerLink : public ViewerLink {
 public:
  explicit SocketViewerLink(int fd) : fd_(fd) {}
  ~SocketViewerLink() override { close(fd_); }

  long Send(std::string_view bytes) override {
    for (;;) {
      ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent >= 0) return static_cast<long>(sent);
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
  }

  long Receive(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t got = recv(fd_, buffer, size, MSG_DONTWAIT);
      if (got > 0) return static_cast<long>(got);
      if (got == 0) return -1;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
  }

  int Descriptor() const override { return fd_; }

 private:
  int fd_;
};

class SocketSpyListener : public SpyListener {
 public:
  SocketSpyListener(int fd, std::string socket_path, std::string status_path, const struct stat& bound)
      : fd_(fd), socket_path_(std::move(socket_path)), status_path_(std::move(status_path)),
        socket_device_(bound.st_dev), socket_inode_(bound.st_ino) {}

  // A newer door of the node may have replaced either file after this one
  // was taken for dead: only this door's own files are removed.
  ~SocketSpyListener() override {
    close(fd_);
    if (StillSame(socket_path_, socket_device_, socket_inode_)) unlink(socket_path_.c_str());
    if (have_status_ && StillSame(status_path_, status_device_, status_inode_)) unlink(status_path_.c_str());
  }

  std::unique_ptr<ViewerLink> Accept() override {
    resting_ = false;
    for (;;) {
      int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR) continue;
        // ECONNABORTED and the like: that viewer is gone, others may wait.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return nullptr;
        if (errno == ECONNABORTED || errno == EPROTO) continue;
        // Out of descriptors or memory: the viewer stays queued and the
        // socket stays readable, so it is left out of the waits until the
        // next try, or the key wait would spin on it.
        resting_ = true;
        return nullptr;
      }
      if (PeerMayWatch(fd)) return std::make_unique<SocketViewerLink>(fd);
      close(fd);
    }
  }

  int Descriptor() const override { return resting_ ? -1 : fd_; }

  void PublishStatus(std::string_view text) override {
    std::string temporary = status_path_ + ".new";
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string content = kPidLine + std::to_string(getpid()) + "\n" + std::string(text);
    bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    struct stat made {};
    written = fstat(fd, &made) == 0 && written;
    close(fd);
    if (!written || rename(temporary.c_str(), status_path_.c_str()) != 0) {
      unlink(temporary.c_str());
      return;
    }
    have_status_ = true;
    status_device_ = made.st_dev;
    status_inode_ = made.st_ino;
  }

 private:
  // The file mode keeps other users out; a peer of another user that got in
  // anyway (a mode changed by hand) is still turned away. Root may watch.
  static bool PeerMayWatch(int fd) {
    uid_t peer = 0;
    return PeerUser(fd, &peer) && (peer == geteuid() || peer == 0);
  }

  int fd_;
  bool resting_ = false;  // the last accept failed for want of resources
  std::string socket_path_;
  std::string status_path_;
  dev_t socket_device_;
  ino_t socket_inode_;
  bool have_status_ = false;
  dev_t status_device_ = 0;
  ino_t status_inode_ = 0;
};

// Binds fd to path with mode 0600 from the first moment on.
int BindPrivate(int fd, const sockaddr_un& address) {
  mode_t previous = umask(0177);
  int result = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int saved = errno;
  umask(previous);
  errno = saved;
  return result;
}

// Binds the node's socket, replacing one that no door listens on. The
// directory is locked meanwhile, so two doors of one node starting together
// cannot both take it.
SpyOpening BindNodeSocket(int fd, const std::string& path, std::string* error) {
  sockaddr_un address;
  SocketAddress(path, &address);
  if (BindPrivate(fd, address) == 0) return SpyOpening::Listening;
  if (errno != EADDRINUSE) {
    *error = path + ": " + ErrorText();
    return SpyOpening::Failed;
  }
  struct stat existing {};
  if (lstat(path.c_str(), &existing) != 0 || !S_ISSOCK(existing.st_mode)) {
    *error = path + ": exists and is not a socket";
    return SpyOpening::Failed;
  }
  int probe_error = 0;
  switch (ProbeSocket(path, &probe_error)) {
    case Probe::Live:
      *error = path + ": a running door of this node listens on it";
      return SpyOpening::NodeRunning;
    case Probe::Refused:
      *error = path + ": " + std::strerror(probe_error);
      return SpyOpening::Failed;
    case Probe::Stale:
      break;
  }
  if (unlink(path.c_str()) != 0 || BindPrivate(fd, address) != 0) {
    *error = path + ": " + ErrorText();
    return SpyOpening::Failed;
  }
  return SpyOpening::Listening;
}

// The directory belongs to user and nobody else may write into it (else
// another user could put a socket of their own in the node's place). info
// receives what fstat says of it.
bool PrivateDirectory(int dir_fd, const std::string& dir, uid_t user, struct stat* info, std::string* error) {
  if (fstat(dir_fd, info) != 0 || !S_ISDIR(info->st_mode)) {
    *error = dir + ": not a directory";
    return false;
  }
  if (info->st_uid != user) {
    *error = dir + ": belongs to another user";
    return false;
  }
  if ((info->st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    *error = dir + ": others may write into it";
    return false;
  }
  return true;
}

// A viewer's view of the spy directory: opened without following a link, and
// refused where the door of its user would refuse it. Root watches the doors
// of whoever owns the directory. The directory's descriptor (owner in
// *owner), or -1 with the error.
int OpenViewersDirectory(const std::string& dir, uid_t* owner, std::string* error) {
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    *error = dir + ": " + ErrorText();
    return -1;
  }
  struct stat info {};
  if (fstat(dir_fd, &info) != 0) {
    *error = dir + ": " + ErrorText();
    close(dir_fd);
    return -1;
  }
  const uid_t user = geteuid() == 0 ? info.st_uid : geteuid();
  if (!PrivateDirectory(dir_fd, dir, user, &info, error)) {
    *error += "; the door would refuse it too";
    close(dir_fd);
    return -1;
  }
  *owner = info.st_uid;
  return dir_fd;
}


// The pid of the first line of a status text; 0 when it has none.
long StatusPid(const std::string& status) {
  if (status.rfind(kPidLine, 0) != 0) return 0;
  return std::strtol(status.c_str() + std::strlen(kPidLine), nullptr, 10);
}

// The whole of a small file, at most 4 KiB; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// The node of a socket's file name ("node12.sock" gives "12"); empty otherwise.
std::string NodeOfSocketName(std::string_view name) {
  constexpr std::string_view kPrefix = "node";
  constexpr std::string_view kSuffix = ".sock";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return {};
  std::string_view node = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return ValidNode(node) ? std::string(node) : std::string();
}

}  // namespace

std::string SpyNodeName(std::string_view node_text) {
  std::size_t first = node_text.find_first_not_of('0');
  if (first == std::string_view::npos) return node_text.empty() ? "" : "0";
  return std::string(node_text.substr(first));
}

std::string SpySocketPath(std::string_view directory, std::string_view node) {
  return DirectoryOf(directory) + "/node" + std::string(node) + ".sock";
}

std::string SpyStatusPath(std::string_view directory, std::string_view node) {
  return DirectoryOf(directory) + "/node" + std::string(node) + ".status";
}

std::unique_ptr<SpyListener> ListenForViewers(std::string_view directory, std::string_view node,
                                              SpyOpening* result, std::string* error) {
  *result = SpyOpening::Failed;
  error->clear();
  std::string dir = DirectoryOf(directory);
  std::string socket_path = SpySocketPath(directory, node);
  sockaddr_un address;
  if (dir.empty() || !ValidNode(node)) {
    *error = "no spy directory or no node";
    return nullptr;
  }
  if (!SocketAddress(socket_path, &address)) {
    *error = socket_path + ": too long for a socket name";
    return nullptr;
  }
  if (!MakeDirectories(dir)) {
    *error = dir + ": " + ErrorText();
    return nullptr;
  }
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    *error = dir + ": " + ErrorText();
    return nullptr;
  }
  struct stat info {};
  if (!PrivateDirectory(dir_fd, dir, geteuid(), &info, error)) {
    close(dir_fd);
    return nullptr;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = ErrorText();
    close(dir_fd);
    return nullptr;
  }
  while (flock(dir_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  *result = BindNodeSocket(fd, socket_path, error);
  struct stat bound {};
  if (*result == SpyOpening::Listening &&
      (chmod(socket_path.c_str(), 0600) != 0 || lstat(socket_path.c_str(), &bound) != 0 ||
       listen(fd, kListenBacklog) != 0)) {
    *error = socket_path + ": " + ErrorText();
    unlink(socket_path.c_str());
    *result = SpyOpening::Failed;
  }
  close(dir_fd);  // the lock goes with it
  if (*result != SpyOpening::Listening) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<SocketSpyListener>(fd, socket_path, SpyStatusPath(directory, node), bound);
}

int ConnectToSpy(std::string_view directory, std::string_view node, std::string* error) {
  std::string path = SpySocketPath(directory, node);
  sockaddr_un address;
  if (!ValidNode(node)) {
    *error = "not a node name";
    return -1;
  }
  if (!SocketAddress(path, &address)) {
    *error = path + ": too long for a socket name";
    return -1;
  }
  uid_t owner = 0;
  int dir_fd = OpenViewersDirectory(DirectoryOf(directory), &owner, error);
  if (dir_fd < 0) return -1;
  close(dir_fd);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = ErrorText();
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED)
      *error = "node " + std::string(node) + " is not running";
    else
      *error = path + ": " + ErrorText();
    close(fd);
    return -1;
  }
  // Whoever listens there must be the door's user, the directory's owner:
  // a socket another user put in the node's place (or a directory swapped
  // since it was looked at) never sees a key.
  uid_t peer = 0;
  if (!PeerUser(fd, &peer) || (peer != owner && peer != 0)) {
    *error = path + ": served by another user (uid " + std::to_string(peer) + ") than the directory's owner (uid " +
             std::to_string(owner) + "), so not by the node's door";
    close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::vector<SpyNode>> ListSpyNodes(std::string_view directory, std::string* error) {
  std::string dir = DirectoryOf(directory);
  uid_t owner = 0;
  int dir_fd = OpenViewersDirectory(dir, &owner, error);
  if (dir_fd < 0) return std::nullopt;
  DIR* listing = fdopendir(dir_fd);
  if (listing == nullptr) {
    *error = dir + ": " + ErrorText();
    close(dir_fd);
    return std::nullopt;
  }
  std::vector<SpyNode> nodes;
  while (dirent* entry = readdir(listing)) {
    std::string node = NodeOfSocketName(entry->d_name);
    if (node.empty()) continue;
    SpyNode found{node, ReadSmallFile(SpyStatusPath(dir, node)), false};
    long pid = StatusPid(found.status);
    found.live = pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    if (pid > 0) found.status.erase(0, found.status.find('\n') + 1);
    nodes.push_back(std::move(found));
  }
  closedir(listing);
  // Numbers in their order (2 before 10), then any other name.
  std::sort(nodes.begin(), nodes.end(), [](const SpyNode& a, const SpyNode& b) {
    if (a.node.size() != b.node.size()) return a.node.size() < b.node.size();
    return a.node < b.node;
  });
  return nodes;
}

}  // namespace platform
}  // namespace vantrell
