#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vantrell {
inline namespace platform {

// The bound of a path the door keeps whole (kPathMax, session/bounded_text.h).
static_assert(PATH_MAX == 4096, "kPathMax is the system's PATH_MAX");

namespace {

FileFault file_fault;

// The kill point a test set: changes left before it, and whether a write
// stopped there is torn.
std::uint64_t changes_before_kill = 0;
bool kill_tears_write = false;

// The fault a test injected for this operation on path; 0 when none.
int Injected(std::string_view path, FileOp op) { return file_fault ? file_fault(path, op) : 0; }

// Counts one change to a file; at the kill point a test set the process ends
// here, a torn write first writing half its bytes through write_half.
template <typename WriteHalf>
void CountChange(WriteHalf write_half) {
  if (changes_before_kill == 0) return;
  if (--changes_before_kill > 0) return;
  if (kill_tears_write) write_half();
  _exit(kKilledAtChange);
}
void CountChange() {
  CountChange([] {});
}

// ASCII lower case; every other byte stays as it is.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Two names equal without regard to ASCII case.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The name with every backslash as '/'.
std::string Slashes(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// An entry of any kind has this path (a dangling link counts).
bool Exists(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

// Entries of a directory in byte order ("" is the current directory).
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return names;
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  std::sort(names.begin(), names.end());
  return names;
}

// DOS wildcard match of one name: '*' stands for the rest of the name part or
// of the extension, '?' for one character (or none at the end of a part).
bool MatchPart(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') return true;
    if (c == '?') {
      if (n < name.size()) ++n;
      ++p;
      continue;
    }
    if (n >= name.size() || AsciiLower(c) != AsciiLower(name[n])) return false;
    ++p;
    ++n;
  }
  return n == name.size();
}

// DOS wildcard match of a whole name, name part and extension apart; a
// pattern without a dot matches only names without an extension.
bool MatchDos(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view text) {
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::pair{text, std::string_view{}};
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  if (pattern == "*.*" || pattern == "*") return true;
  auto [pattern_base, pattern_ext] = split(pattern);
  auto [name_base, name_ext] = split(name);
  bool pattern_has_dot = pattern.find('.') != std::string_view::npos;
  if (!pattern_has_dot) return MatchPart(pattern_base, name_base) && name_ext.empty();
  return MatchPart(pattern_base, name_base) && MatchPart(pattern_ext, name_ext);
}

}  // namespace

int DosErrorFromErrno(int error_number, bool reading) {
  switch (error_number) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EBADF: return 6;
    case EISDIR: return 5;
    case ENOSPC:
    case EFBIG: return 101;
    case EIO: return reading ? 100 : 101;
    default: return reading ? 100 : 101;
  }
}

std::string ResolvePath(std::string_view name) {
  std::string path = Slashes(name);
  if (path.empty() || Exists(path)) return path;
  std::string resolved = path[0] == '/' ? "/" : "";
  std::size_t start = path[0] == '/' ? 1 : 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    bool last = end == path.size();
    if (!component.empty()) {
      std::string candidate = resolved + component;
      if (!Exists(candidate) && component != "." && component != "..") {
        for (const std::string& entry : Entries(resolved)) {
          if (EqualNoCase(entry, component)) {
            candidate = resolved + entry;
            break;
          }
        }
      }
      resolved = candidate;
    }
    if (!last) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

bool AnyEntryMatches(std::string_view pattern) {
  std::string path = Slashes(pattern);
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty()) return !dir.empty() && IsDirectory(dir);
  if (last.find_first_of("*?") == std::string::npos) return Exists(ResolvePath(path));
  std::string real_dir = dir.empty() ? "" : ResolvePath(dir);
  if (!real_dir.empty() && real_dir.back() != '/') real_dir += '/';
  for (const std::string& entry : Entries(real_dir))
    if (MatchDos(last, entry)) return true;
  return false;
}

bool IsDirectory(std::string_view name) {
  struct stat info{};
  std::string path = ResolvePath(name);
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::int64_t SizeOfFile(std::string_view name) {
  std::string path = ResolvePath(name);
  struct stat info{};
  if (Injected(path, FileOp::Size) != 0) return -1;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

int RemoveFile(std::string_view name) {
  std::string path = ResolvePath(name);
  if (int fault = Injected(path, FileOp::Remove)) return fault;
  CountChange();
  return unlink(path.c_str()) == 0 ? 0 : DosErrorFromErrno(errno, false);
}

int RenameFile(std::string_view from, std::string_view to) {
  std::string source = ResolvePath(from);
  std::string target = ResolvePath(to);
  if (int fault = Injected(target, FileOp::Rename)) return fault;
  CountChange();
  return rename(source.c_str(), target.c_str()) == 0 ? 0 : DosErrorFromErrno(errno, false);
}

int ChangeDirectory(std::string_view name) {
  if (name.empty()) return 0;
  std::string path = ResolvePath(name);
  return chdir(path.c_str()) == 0 ? 0 : DosErrorFromErrno(errno, true);
}

std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  return std::string(buffer.data());
}

std::optional<std::string> GetEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnv(std::string_view name, std::string_view value) {
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

namespace {
// Writes all of text to fd, going on after a partial write or a signal.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}
}  // namespace

void WriteStandardOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void WriteStandardError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

std::string FollowLinks(std::string_view name) {
  std::string path = ResolvePath(name);
  // As many links as the kernel follows in one lookup; a loop stops there.
  for (int depth = 0; depth < 40; ++depth) {
    std::vector<char> buffer(4096);
    ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) break;
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target[0] != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

std::string ReplacementBlocker(std::string_view name, std::string_view temporary, std::string_view lock) {
  // Named by their whole paths, so a message says where they are.
  std::string target = FollowLinks(name);
  if (!target.starts_with('/')) target = CurrentDirectory().value_or(".") + "/" + target;
  const std::string dir = target.substr(0, target.rfind('/') + 1);
  auto reason = [](const std::string& path, int error) { return path + ": " + std::strerror(error); };
  // The permissions of the door's effective user, as the open and rename will see them.
  auto may = [](const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; };
  struct stat target_info {};
  if (stat(target.c_str(), &target_info) != 0) return reason(target, errno);
  // A new file and a rename in the directory; an existing file of either
  // name is written, the temporary one emptied first.
  if (!may(dir, W_OK | X_OK)) return reason(dir, errno);
  for (std::string_view beside : {temporary, lock}) {
    const std::string path = ResolvePath(dir + std::string(beside));
    if (access(path.c_str(), F_OK) == 0 && !may(path, W_OK)) return reason(path, errno);
  }
  // In a directory with the sticky bit only the file's owner (or the
  // directory's) may rename over it.
  struct stat dir_info {};
  if (stat(dir.c_str(), &dir_info) == 0 && (dir_info.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
      target_info.st_uid != geteuid() && dir_info.st_uid != geteuid())
    return reason(target, EPERM) + " (another user's file in a directory with the sticky bit)";
  return {};
}

std::string ProgramDirectory() {
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int ReadWholeFile(std::string_view name, std::string* contents) {
  File file;
  if (int error = file.Open(name, File::Mode::Read)) return error;
  contents->clear();
  char buffer[65536];
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (int error = file.ReadAt(offset, buffer, sizeof buffer, &got)) return error;
    if (got == 0) break;
    contents->append(buffer, got);
    offset += got;
  }
  return file.Close();
}

void SetFileFault(FileFault fault) { file_fault = std::move(fault); }

void KillAtFileChange(std::uint64_t n, bool torn) {
  changes_before_kill = n;
  kill_tears_write = torn;
}

int SyncDirectory(std::string_view name) {
  std::string path = name.empty() ? "." : ResolvePath(name);
  if (int fault = Injected(path, FileOp::Sync)) return fault;
  CountChange();
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  int result = ::fsync(fd) == 0 ? 0 : DosErrorFromErrno(errno, false);
  ::close(fd);
  return result;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::Open(std::string_view name, Mode mode) {
  if (fd_ >= 0) Close();
  path_ = ResolvePath(name);
  if (int fault = Injected(path_, FileOp::Open)) return fault;
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case Mode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
  }
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) return DosErrorFromErrno(errno, mode == Mode::Read);
  struct stat info{};
  if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return 5;
  }
  return 0;
}

int File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Read)) return fault;
  char* out = static_cast<char*>(buffer);
  while (*got < size) {
    ssize_t n = ::pread(fd_, out + *got, size - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, true);
    }
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes every byte through write_once(data, count, done), retrying after
// signals; a write that takes nothing is the short write 101.
template <typename WriteOnce>
int File::WriteAll(const void* buffer, std::size_t size, WriteOnce write_once) {
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Write)) return fault;
  const char* in = static_cast<const char*>(buffer);
  CountChange([&] { write_once(in, size / 2, 0); });
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write_once(in + done, size - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, false);
    }
    if (n == 0) return 101;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int File::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) {
  return WriteAll(buffer, size, [&](const char* data, std::size_t count, std::size_t done) {
    return ::pwrite(fd_, data, count, static_cast<off_t>(offset + done));
  });
}

int File::Append(const void* buffer, std::size_t size) {
  return WriteAll(buffer, size, [&](const char* data, std::size_t count, std::size_t) {
    return ::write(fd_, data, count);
  });
}

int File::Size(std::uint64_t* size) {
  *size = 0;
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Size)) return fault;
  struct stat info{};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno, true);
  *size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int File::Truncate(std::uint64_t size) {
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Truncate)) return fault;
  CountChange();
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : DosErrorFromErrno(errno, false);
}

int File::Sync() {
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Sync)) return fault;
  CountChange();
  return ::fsync(fd_) == 0 ? 0 : DosErrorFromErrno(errno, false);
}

int File::DataSync() {
  if (fd_ < 0) return 103;
  if (int fault = Injected(path_, FileOp::Sync)) return fault;
  CountChange();
  return ::fdatasync(fd_) == 0 ? 0 : DosErrorFromErrno(errno, false);
}

int File::Close() {
  if (fd_ < 0) return 0;
  int fault = Injected(path_, FileOp::Close);
  int result = ::close(fd_);
  fd_ = -1;
  if (fault != 0) return fault;
  return result == 0 ? 0 : DosErrorFromErrno(errno, false);
}

}  // namespace platform
}  // namespace vantrell
