// VANTRELL.CFG: the three settings (board, drop-file directory, message base).
#pragma once

#include <string_view>

// In the current directory; its lines after the settings are the
// announcement's template.
inline constexpr std::string_view kConfigFile = "VANTRELL.CFG";

void ReadConfig();
