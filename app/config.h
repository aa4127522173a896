// VANTRELL.CFG: the three settings (board, drop-file directory, message base).
#pragma once

#include <string_view>

namespace vantrell::inline app {

// In the current directory; its lines after the settings are the
// announcement's template.
inline constexpr std::string_view kConfigFile = "VANTRELL.CFG";

void ReadConfig();

}  // namespace vantrell::app
