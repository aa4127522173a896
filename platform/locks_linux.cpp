#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/locks.h"

namespace vantrell {
inline namespace platform {

namespace {

// The pauses between attempts start short and double up to a ceiling: a
// post holds the lock for milliseconds, so a free lock is seen soon, and
// many nodes waiting at once still poll only a few times a second.
constexpr unsigned kFirstPauseMs = 1;
constexpr unsigned kLongestPauseMs = 50;

bool locking_simulated_off = false;

// One F_OFD_SETLK request; 0, kLockViolation when another holds the range,
// or the DOS number of any other failure.
int SetLock(File& file, short type, std::uint32_t offset, std::uint32_t length) {
  struct flock request{};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;  // required for open-file-description locks
  for (;;) {
    if (fcntl(file.Descriptor(), F_OFD_SETLK, &request) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kLockViolation;
    return DosErrorFromErrno(errno, false);
  }
}

// Takes the range of the given type, retrying in growing pauses for the
// bounded wait.
int WaitForLock(File& file, short type, std::uint32_t offset, std::uint32_t length) {
  int result = SetLock(file, type, offset, length);
  unsigned waited = 0;
  unsigned pause = kFirstPauseMs;
  while (result == kLockViolation && waited < kLockWaitMs) {
    unsigned step = std::min(pause, kLockWaitMs - waited);
    TheClock().Sleep(step);
    waited += step;
    pause = std::min(pause * 2, kLongestPauseMs);
    result = SetLock(file, type, offset, length);
  }
  return result;
}

}  // namespace

bool PlatformLockingAvailable() { return !locking_simulated_off; }

void SimulateNoLocking(bool off) { locking_simulated_off = off; }

int PlatformLockRange(File& file, std::uint32_t offset, std::uint32_t length) {
  return WaitForLock(file, F_WRLCK, offset, length);
}

int PlatformLockRangeShared(File& file, std::uint32_t offset, std::uint32_t length) {
  return WaitForLock(file, F_RDLCK, offset, length);
}

int PlatformUnlockRange(File& file, std::uint32_t offset, std::uint32_t length) {
  return SetLock(file, F_UNLCK, offset, length);
}

}  // namespace platform
}  // namespace vantrell
