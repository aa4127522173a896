// The PC text colours as ANSI colour digits, shared by the output layer, the
// local ANSI interpreter and the local renderer.
#pragma once

#include <array>
#include <cstdint>

namespace vantrell {
inline namespace console {

// PC colour number (0-15) -> ANSI colour digit; 8-15 repeat 0-7. The two
// orders differ only in swapping red and blue, so the first eight entries
// also turn an ANSI colour digit back into a PC colour.
constexpr std::array<std::uint8_t, 16> AnsiColorMap = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace console
}  // namespace vantrell
