// Whole-file locks that wait: open-file-description write locks over the
// whole file, taken with F_OFD_SETLKW, or tried once with F_OFD_SETLK.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/locks.h"

namespace vantrell {
inline namespace platform {

namespace {

// After the deadline the timer fires again at this interval, so a signal
// that came just before the wait began cannot leave it waiting for good.
constexpr long kRetickNs = 50'000'000;

// The request for the whole file, however it grows.
struct flock WholeFile(short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// Sets or clears the whole-file lock, waiting for it when it is held.
int WholeFileLock(File& file, short type) {
  struct flock lock = WholeFile(type);
  for (;;) {
    if (fcntl(file.Descriptor(), F_OFD_SETLKW, &lock) == 0) return 0;
    if (errno != EINTR) return DosErrorFromErrno(errno, false);
  }
}

// The alarm only has to interrupt the waiting fcntl.
void InterruptWait(int) {}

// The time on the monotonic clock, in nanoseconds.
long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int PlatformLockWholeFile(File& file) { return WholeFileLock(file, F_WRLCK); }

int PlatformUnlockWholeFile(File& file) { return WholeFileLock(file, F_UNLCK); }

int PlatformTryLockWholeFile(File& file) {
  struct flock lock = WholeFile(F_WRLCK);
  for (;;) {
    if (fcntl(file.Descriptor(), F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kLockViolation;
    return DosErrorFromErrno(errno, false);
  }
}

// A timer aimed at this thread alone interrupts F_OFD_SETLKW at the
// deadline; no other thread sees its signal.
int PlatformLockWholeFileWithin(File& file, unsigned wait_ms) {
  int tried = PlatformTryLockWholeFile(file);
  if (tried != kLockViolation || wait_ms == 0) return tried;

  struct sigaction quiet{};
  struct sigaction previous{};
  quiet.sa_handler = InterruptWait;  // no SA_RESTART: the wait must return
  sigemptyset(&quiet.sa_mask);
  if (sigaction(SIGALRM, &quiet, &previous) != 0) return DosErrorFromErrno(errno, false);
  sigset_t alarm_only;
  sigset_t old_mask;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, &old_mask);

  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = gettid();
  timer_t timer{};
  int result = 0;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    result = DosErrorFromErrno(errno, false);
  } else {
    itimerspec when{};
    when.it_value.tv_sec = wait_ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(wait_ms % 1000) * 1'000'000;
    when.it_interval.tv_nsec = kRetickNs;
    const long long deadline = NowNs() + wait_ms * 1'000'000LL;
    timer_settime(timer, 0, &when, nullptr);
    struct flock lock = WholeFile(F_WRLCK);
    for (;;) {
      if (fcntl(file.Descriptor(), F_OFD_SETLKW, &lock) == 0) break;
      if (errno != EINTR) {
        result = DosErrorFromErrno(errno, false);
        break;
      }
      if (NowNs() >= deadline) {
        result = kLockViolation;
        break;
      }
    }
    timer_delete(timer);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  return result;
}

}  // namespace platform
}  // namespace vantrell
