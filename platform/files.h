// Files with their DOS name rules. Names may be written with '\' or '/', and
// every component is looked up exactly first, then without regard to ASCII
// case (the first in byte order). Failures come back as DOS error numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {

// The run-time error number for an errno value (ENOENT 2, EACCES 5, ENOSPC 101 ...).
int DosErrorFromErrno(int error_number, bool reading);

// The name as it is found on disk, or as written (with '/') when it is not found.
std::string ResolvePath(std::string_view name);

// Where the name leads once its symbolic links are followed, as a path; the
// name as ResolvePath finds it when it is no link. A file shared by links
// from several directories is replaced and locked where it really lies.
std::string FollowLinks(std::string_view name);
// What keeps a whole-file save from replacing the file name leads to (as
// FollowLinks finds it): a new file called temporary made beside it and
// renamed over it, and the file called lock beside it opened for appending.
// Empty when nothing does; else the file or directory in the way and why
// ("/srv/bbs/: Permission denied").
std::string ReplacementBlocker(std::string_view name, std::string_view temporary, std::string_view lock);

// True when an entry of any kind matches; * and ? with their DOS meaning in
// the last component.
bool AnyEntryMatches(std::string_view pattern);

// The name leads to a directory.
bool IsDirectory(std::string_view name);
// Size of the named plain file; -1 when there is none.
std::int64_t SizeOfFile(std::string_view name);
// 0 or the DOS error number.
int RemoveFile(std::string_view name);
// 0 or the DOS error number.
int RenameFile(std::string_view from, std::string_view to);
// 0 or the DOS error number; an empty name stays where it is.
int ChangeDirectory(std::string_view name);
// The working directory; none when it cannot be found.
std::optional<std::string> CurrentDirectory();
// An environment variable's value; none when it is not set.
std::optional<std::string> GetEnv(std::string_view name);
// Sets an environment variable for this process and the programs it starts.
void SetEnv(std::string_view name, std::string_view value);
// Writes the text whole to standard output or standard error, for the
// command line's answers before the door starts; errors are dropped.
void WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
// The directory of the program file with a trailing '/'.
std::string ProgramDirectory();
// The whole file; 0 or the DOS error number.
int ReadWholeFile(std::string_view name, std::string* contents);

// Makes a directory's entries durable (a rename or a new file in it); 0 or
// the DOS error number. An empty name is the current directory.
int SyncDirectory(std::string_view name);

// Where a fault can be injected in tests.
enum class FileOp { Open, Read, Write, Seek, Size, Truncate, Sync, Close, Rename, Remove };
// Returns a DOS error number to fail the operation, 0 to let it run.
using FileFault = std::function<int(std::string_view path, FileOp op)>;
void SetFileFault(FileFault fault);  // an empty function turns injection off

// Tests only, in a child process: the process ends at once with
// _exit(kKilledAtChange) in place of the n-th change to a file counted from
// this call (a write, truncation, sync, rename or removal), as a kill stops
// it. With torn, the write that is stopped first puts down the first half of
// its bytes, as a write cut by a power failure may. n 0 turns it off.
inline constexpr int kKilledAtChange = 86;
void KillAtFileChange(std::uint64_t n, bool torn = false);

// An open file. Every operation returns 0 or a DOS error number.
class File {
 public:
  // OpenOrCreate opens for reading and writing, creating a missing file and
  // keeping an existing one as it is.
  enum class Mode { Read, ReadWrite, Create, Append, OpenOrCreate };

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Create and Append create a missing file under the name as written
  // (inside the directory as found on disk); Create empties an existing one.
  int Open(std::string_view name, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Reads up to size bytes at offset; *got receives the count read.
  int ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got);
  // Writes all bytes at offset; a short write is 101.
  int WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);
  int Append(const void* buffer, std::size_t size);
  int Size(std::uint64_t* size);
  int Truncate(std::uint64_t size);
  int Sync();
  // Makes the file's data durable (not its times); fails as Sync does.
  int DataSync();
  int Close();

  // Descriptor for the platform's lock layer only.
  int Descriptor() const { return fd_; }

 private:
  template <typename WriteOnce>
  int WriteAll(const void* buffer, std::size_t size, WriteOnce write_once);

  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
}  // namespace vantrell
