#include "msgbase/share_lock.h"

#include "platform/locks.h"
#include "session/debug_log.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// The four trace texts, for locking available and not.
struct LockTexts {
  std::string_view available;
  std::string_view not_detected;
};
constexpr LockTexts kLockTexts{"Locking File", "Lock - Share Not Detected!"};
constexpr LockTexts kUnlockTexts{"UnLock File", "Unlock - Share Not Detected!"};
constexpr std::string_view kUnlockError = "Unlock Error ";

}  // namespace

// No network shell is ever found on this platform, so the platform's own
// locking is the only source.
bool ShareAvailable() { return PlatformLockingAvailable(); }

// Nothing is left to set here: record files are always opened read/write and
// shared, and the platform's lock applies its own bounded wait (ten seconds
// of short growing pauses) in place of the retry count and delay.
void SetShareRetry(std::uint16_t, std::uint16_t) {}

std::uint16_t LockRegion(File& file, std::uint32_t Offset, std::uint32_t Length) {
  if (!ShareAvailable()) {
    DebugLog(kLockTexts.not_detected);
    return 0;
  }
  DebugLog(kLockTexts.available);
  return static_cast<std::uint16_t>(PlatformLockRange(file, Offset, Length));
}

std::uint16_t LockRegionShared(File& file, std::uint32_t Offset, std::uint32_t Length) {
  if (!ShareAvailable()) return 0;
  return static_cast<std::uint16_t>(PlatformLockRangeShared(file, Offset, Length));
}

void UnlockRegion(File& file, std::uint32_t Offset, std::uint32_t Length) {
  if (!ShareAvailable()) {
    DebugLog(kUnlockTexts.not_detected);
    return;
  }
  DebugLog(kUnlockTexts.available);
  if (int error = PlatformUnlockRange(file, Offset, Length))
    DebugLog(kUnlockError + NumToText(error));
}

}  // namespace msgbase
}  // namespace vantrell
