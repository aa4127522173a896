// EXITINFO.BBS: recognised by size, converted to the RA 2.00 layout at start
// and back to the host's layout at exit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrell {
inline namespace exitinfo {

// One entry for both directions: back when ExitInfoConverted is set,
// otherwise detection and, for a foreign layout, the conversion to RA 2.00.
void ConvertExitInfo();
// Recognises the layout of ExitPath + name and converts a foreign one.
void DetectExitInfo(std::string_view name);

}  // namespace exitinfo
}  // namespace vantrell
