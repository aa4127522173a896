// Whole-file locks that wait: open-file-description write locks over the
// whole file, taken with F_OFD_SETLKW.
#include <fcntl.h>

#include <cerrno>

#include "platform/locks.h"

namespace vantrell {
inline namespace platform {

namespace {

// Sets or clears the whole-file lock, waiting for it when it is held.
int WholeFileLock(File& file, short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however it grows
  for (;;) {
    if (fcntl(file.Descriptor(), F_OFD_SETLKW, &lock) == 0) return 0;
    if (errno != EINTR) return DosErrorFromErrno(errno, false);
  }
}

}  // namespace

int PlatformLockWholeFile(File& file) { return WholeFileLock(file, F_WRLCK); }

int PlatformUnlockWholeFile(File& file) { return WholeFileLock(file, F_UNLCK); }

}  // namespace platform
}  // namespace vantrell
