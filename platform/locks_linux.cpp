// STUB: byte-range locks arrive with the message base writer.
#include "platform/locks.h"

bool PlatformLockingAvailable() { return true; }
int PlatformLockRange(File&, std::uint32_t, std::uint32_t) { return 0; }
int PlatformUnlockRange(File&, std::uint32_t, std::uint32_t) { return 0; }
