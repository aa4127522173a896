// Reads DOOR.SYS (three layouts) into the session.
#pragma once

#include <string_view>

namespace vantrell {
inline namespace lifecycle {

void GetDorinfo(std::string_view path);

}  // namespace lifecycle
}  // namespace vantrell
