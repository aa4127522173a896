// Byte-range locks that exclude other processes and other descriptors alike
// (open-file-description locks), and interoperate with POSIX record locks.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace vantrell {
inline namespace platform {

// True on Linux unless a test simulates a system without locking.
bool PlatformLockingAvailable();
// Tests only: report locking as unavailable (true) or available again (false).
void SimulateNoLocking(bool off);
// How long PlatformLockRange waits for a held range, in short growing
// pauses, before it reports the range refused: long enough for every node
// of a busy system posting at the same moment.
inline constexpr unsigned kLockWaitMs = 10000;
// DOS error 33, lock violation: another holds the lock, or held it through
// a bounded wait.
inline constexpr int kLockViolation = 33;
// 0, or kLockViolation when the range stays held by another after the bounded wait.
int PlatformLockRange(File& file, std::uint32_t offset, std::uint32_t length);
// The same wait for a shared hold, which writers' exclusive locks exclude
// but other readers do not: a reader's view while no post is under way. The
// file may be open for reading only.
int PlatformLockRangeShared(File& file, std::uint32_t offset, std::uint32_t length);
// 0 or a DOS error number.
int PlatformUnlockRange(File& file, std::uint32_t offset, std::uint32_t length);

// Waits until this descriptor holds the only lock on the whole file (for
// short critical sections whose holder never waits for a person); 0 or a
// DOS error number. Closing the file releases it too.
int PlatformLockWholeFile(File& file);
// Takes the whole-file lock only when it is free now: 0, kLockViolation, or
// another DOS error number.
int PlatformTryLockWholeFile(File& file);
// PlatformLockWholeFile that gives up after wait_ms, with kLockViolation;
// the wait blocks in the kernel all the same.
int PlatformLockWholeFileWithin(File& file, unsigned wait_ms);
// 0 or a DOS error number.
int PlatformUnlockWholeFile(File& file);

}  // namespace platform
}  // namespace vantrell
