// The value of a number written in a text line (drop file, configuration):
// leading blanks, an optional sign, decimal digits or "$" and hexadecimal
// digits, and nothing after them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrell {
inline namespace session {

struct NumberValue {
  std::int32_t value = 0;     // 0 whenever error_position is not 0
  std::uint16_t error_position = 0;  // 1-based place of the first offending character; 0 for a clean number
};

// bits is 16 or 32: a decimal number outside that signed range is an error at
// the digit that leaves it; hexadecimal digits fill that many bits.
NumberValue ParseNumber(std::string_view text, int bits);

}  // namespace session
}  // namespace vantrell
