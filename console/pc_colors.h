// The PC text colours as ANSI colour digits, shared by the output layer and
// the local renderer.
#pragma once

#include <array>
#include <cstdint>

// PC colour number (0-15) -> ANSI colour digit; 8-15 repeat 0-7.
constexpr std::array<std::uint8_t, 16> AnsiColorMap = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
