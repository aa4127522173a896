#include "session/invariant.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/debug_log.h"
#include "session/door_exit.h"

namespace vantrell {
inline namespace session {

namespace {
CheckFailure mode = CheckFailure::Abort;

// The file's name without its directories, as the logs show code places.
std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

void SetCheckFailure(CheckFailure chosen) {
#ifdef VANTRELL_CHECKS_ABORT
  (void)chosen;  // sanitizer and fuzz builds are for finding these
#else
  mode = chosen;
#endif
}

CheckFailure CurrentCheckFailure() { return mode; }

void CheckFailed(std::string_view what, std::source_location where) {
  const std::string place = std::string(BaseName(where.file_name())) + ":" + std::to_string(where.line());
  if (mode == CheckFailure::Abort) {
    std::fprintf(stderr, "%s: check failed: %.*s\n", place.c_str(), static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
  }
  DebugLog("Check failed at " + place + ": " + std::string(what));
  RunError(kCheckRunError, where);
}

}  // namespace session
}  // namespace vantrell
