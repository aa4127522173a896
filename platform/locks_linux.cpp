#include <fcntl.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/locks.h"

namespace vantrell::inline platform {

namespace {

// DOS error 33: lock violation.
constexpr int kLockViolation = 33;
// The DOS sharing retries become this many further attempts, spread over
// about one second, before a held range is reported as refused.
constexpr int kFurtherAttempts = 8;
constexpr unsigned kAttemptSpacingMs = 125;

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

}  // namespace

bool PlatformLockingAvailable() { return !locking_simulated_off; }

void SimulateNoLocking(bool off) { locking_simulated_off = off; }

int PlatformLockRange(File& file, std::uint32_t offset, std::uint32_t length) {
  int result = SetLock(file, F_WRLCK, offset, length);
  for (int attempt = 0; attempt < kFurtherAttempts && result == kLockViolation; ++attempt) {
    TheClock().Sleep(kAttemptSpacingMs);
    result = SetLock(file, F_WRLCK, offset, length);
  }
  return result;
}

int PlatformUnlockRange(File& file, std::uint32_t offset, std::uint32_t length) {
  return SetLock(file, F_UNLCK, offset, length);
}

}  // namespace vantrell::platform
