// The clock: local time of day with hundredths, delays, and the blocking wait
// for input. Tests swap in a controllable clock so no test sleeps for real.
#pragma once

#include <cstdint>
#include <span>

namespace vantrell {
inline namespace platform {

struct TimeOfDay {
  int year = 1994, month = 1, day = 8;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int utc_offset_minutes = 0;  // local time minus UTC
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  // Sleeps ms milliseconds.
  virtual void Sleep(unsigned ms) = 0;
  // Blocks until one of the descriptors is readable or ms have passed;
  // true when a descriptor became readable. Descriptors below 0 are skipped.
  virtual bool WaitReadable(std::span<const int> fds, unsigned ms) = 0;
  // The same, waking also when one of writable can take more output.
  virtual bool WaitReadableOrWritable(std::span<const int> readable, std::span<const int> writable, unsigned ms) {
    (void)writable;
    return WaitReadable(readable, ms);
  }
};

// The clock in use: the system clock unless a test installed another.
Clock& TheClock();
void UseClock(Clock* clock);  // nullptr goes back to the system clock

// Run before every blocking wait so that pending output (the transmit buffer,
// the local screen) is drawn out first. The console installs it.
void SetBeforeBlockHook(void (*hook)());
void BeforeBlock();

// A delay of ms milliseconds, pending output drawn out first.
void Delay(unsigned ms);

}  // namespace platform
}  // namespace vantrell
