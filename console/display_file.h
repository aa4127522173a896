// Display files with their control characters and Ctrl-F / Ctrl-K codes.
#pragma once

#include <string_view>

namespace vantrell {
inline namespace console {

// Sends a display file line by line to the caller and the local screen, its codes replaced.
void ShowFile(std::string_view Name, std::string_view Directory);

}  // namespace console
}  // namespace vantrell
