// Reads DOOR.SYS (three layouts) into the session.
#pragma once

#include <string_view>

namespace vantrell::inline lifecycle {

void GetDorinfo(std::string_view path);

}  // namespace vantrell::lifecycle
