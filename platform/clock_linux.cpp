/*
 * Takes time, sleeps and descriptor waits from the kernel, behind one replaceable clock pointer.
 * Delay sleeps on whichever clock is installed, while the before-block hook is kept apart and
 * stays when the clock is swapped.
 */
#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <vector>

#include "platform/clock.h"

namespace vantrell {
inline namespace platform {

namespace {

class SystemClock : public Clock {
 public:
  TimeOfDay Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0; 370000000 ns gives 37 hundredths.
    return TimeOfDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000),
                     static_cast<int>(local.tm_gmtoff / 60)};
  }

  void Sleep(unsigned ms) override {
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the remaining time in wait, so the loop sleeps only
    // the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

  bool WaitReadable(std::span<const int> fds, unsigned ms) override {
    return WaitReadableOrWritable(fds, {}, ms);
  }

  bool WaitReadableOrWritable(std::span<const int> fds, std::span<const int> writable, unsigned ms) override {
    std::vector<pollfd> polled;
    for (int fd : fds)
      if (fd >= 0) polled.push_back(pollfd{fd, POLLIN, 0});
    for (int fd : writable)
      if (fd >= 0) polled.push_back(pollfd{fd, POLLOUT, 0});
    int result = poll(polled.data(), static_cast<nfds_t>(polled.size()), static_cast<int>(ms));
    // A hang-up or error on a descriptor also counts as ready; a timeout gives 0 and an
    // interrupted poll -1, both false.
    return result > 0;
  }
};

SystemClock system_clock;
Clock* current_clock = &system_clock;
void (*before_block_hook)() = nullptr;

}  // namespace

Clock& TheClock() { return *current_clock; }
// The pointer is only borrowed: an installed clock must outlive its use here.
void UseClock(Clock* clock) { current_clock = clock != nullptr ? clock : &system_clock; }
void SetBeforeBlockHook(void (*hook)()) { before_block_hook = hook; }

void BeforeBlock() {
  if (before_block_hook != nullptr) before_block_hook();
}

void Delay(unsigned ms) {
  BeforeBlock();
  TheClock().Sleep(ms);
}

}  // namespace platform
}  // namespace vantrell
