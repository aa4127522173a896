// Display files with their control characters and Ctrl-F / Ctrl-K codes.
#pragma once

#include <string_view>

void ShowFile(std::string_view Name, std::string_view Directory);
