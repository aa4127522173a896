/*
 * A clock that moves only when told: a start date plus milliseconds counted from that day's
 * midnight. A wait without input advances the count instead of blocking, and Now turns the count
 * back into a date and time.
 */
#include "platform/fakes.h"
#include "platform/clock.h"

namespace vantrell {
inline namespace platform {

namespace {
constexpr std::uint64_t kDayMs = 24ull * 60 * 60 * 1000;

// Days of a month of the Gregorian calendar.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

FakeClock::FakeClock(TimeOfDay start) : start_(start) { Set(start); }

void FakeClock::Set(TimeOfDay time) {
  start_ = time;
  // 01:02:03.04 becomes 3723040 ms.
  ms_of_day_ = ((static_cast<std::uint64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 +
               static_cast<std::uint64_t>(time.hundredths) * 10;
}

void FakeClock::Advance(std::uint64_t ms) {
  // The count may run past a day; Now carries the surplus into the date.
  ms_of_day_ += ms;
  slept_ms_ += ms;
}

bool FakeClock::WaitReadable(std::span<const int>, unsigned ms) {
  if (input_ready) return true;
  Advance(ms);
  return false;
}

TimeOfDay FakeClock::Now() {
  TimeOfDay now = start_;
  std::uint64_t days = ms_of_day_ / kDayMs;
  std::uint64_t ms = ms_of_day_ % kDayMs;
  for (std::uint64_t d = 0; d < days; ++d) {
    // One day on from 28 February 1994 gives day 29, more than 28, so the date becomes 1 March.
    if (++now.day > DaysInMonth(now.year, now.month)) {
      now.day = 1;
      if (++now.month > 12) {
        now.month = 1;
        ++now.year;
      }
    }
  }
  now.hour = static_cast<int>(ms / 3600000);
  now.minute = static_cast<int>(ms / 60000 % 60);
  now.second = static_cast<int>(ms / 1000 % 60);
  now.hundredths = static_cast<int>(ms % 1000 / 10);
  return now;
}

}  // namespace platform
}  // namespace vantrell
