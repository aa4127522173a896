/*
 * Asks uname afresh on each call; nothing is cached.
 */
#include <sys/utsname.h>

#include "platform/system_info.h"

namespace vantrell {
inline namespace platform {

std::string KernelRelease() {
  utsname names{};
  if (uname(&names) != 0) return "";
  // Copied into the returned string, as names is local.
  return names.release;
}

}  // namespace platform
}  // namespace vantrell
