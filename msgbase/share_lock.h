// Shared-file locking: whether locking is available, the sharing retries set
// at start-up, and lock and unlock of a byte range of an open file. Without
// locking both operations log it and report success, so updates run unprotected.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace vantrell {
inline namespace msgbase {

// True when byte-range locking works on this system.
bool ShareAvailable();

// Start-up setting of the sharing retries (10, 8). Record files are always
// opened read/write and shared here, and the platform's bounded wait before a
// refusal stands for the retries, so it has nothing to change.
void SetShareRetry(std::uint16_t Delay, std::uint16_t Retries);

// 0, or the DOS error code when the range could not be had.
std::uint16_t LockRegion(File& file, std::uint32_t Offset, std::uint32_t Length);

// The range held shared, as a reader holds it: posts wait, other readers
// do not. 0, or the DOS error code.
std::uint16_t LockRegionShared(File& file, std::uint32_t Offset, std::uint32_t Length);

// Releases the range; a failure is logged only.
void UnlockRegion(File& file, std::uint32_t Offset, std::uint32_t Length);

}  // namespace msgbase
}  // namespace vantrell
