#include <sys/utsname.h>

#include "platform/system_info.h"

std::string KernelRelease() {
  utsname names{};
  if (uname(&names) != 0) return "";
  return names.release;
}
