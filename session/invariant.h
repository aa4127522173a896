// Checks of the door's own rules: an offset the code fixed, a state the code
// guarantees. A broken one is a bug of ours, never a caller's or a file's
// doing, so it is loud: tests, sanitizer and fuzz runs abort with the file and
// line; the door itself logs the check and ends with run-time error 201 through
// its one exit path. Bytes from outside are bounded where they are read and
// never reach a check.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace vantrell {
inline namespace session {

// What a broken check does.
enum class CheckFailure : std::uint8_t {
  Abort,         // "file:line: check failed: condition" on standard error, then abort()
  RunTimeError,  // a debug-log line naming the check, then RunError(kCheckRunError)
};

// The run-time error a broken check ends the door with ("Range check").
constexpr std::uint16_t kCheckRunError = 201;

// Abort unless the door's main chose otherwise; the sanitizer and fuzz builds
// abort whatever main chooses.
void SetCheckFailure(CheckFailure mode);
CheckFailure CurrentCheckFailure();

// Ends as the mode says; `what` names the broken check.
[[noreturn]] void CheckFailed(std::string_view what,
                              std::source_location where = std::source_location::current());

}  // namespace session
}  // namespace vantrell

// Checks one of the program's own rules; see above.
#define VANTRELL_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::vantrell::session::CheckFailed(#condition))
