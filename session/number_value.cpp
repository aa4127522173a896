/*
 * Turns one text into a signed 16- or 32-bit number in a single pass: blanks, sign, $ mark, then
 * digits gathered in a 64-bit magnitude. The magnitude is held against its limit after each digit,
 * so it cannot overflow, and the first character that does not fit ends the pass through Failure.
 */
#include "session/number_value.h"

#include "session/text_helpers.h"

namespace vantrell {
inline namespace session {

namespace {

// A bad number with the 1-based place of the offending character.
NumberValue Failure(std::size_t index) {
  return NumberValue{0, static_cast<std::uint16_t>(index + 1 > 0xFFFF ? 0xFFFF : index + 1)};
}

}  // namespace

NumberValue ParseNumber(std::string_view text, int bits) {
  const std::int64_t highest = (std::int64_t{1} << (bits - 1)) - 1;
  const std::uint64_t hex_limit = (std::uint64_t{1} << bits) - 1;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // A text that ends before its digits fails just past its end: an empty text gives position 1,
  // "-" gives 2.
  if (i >= text.size()) return Failure(i);

  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return Failure(i);
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // A minus allows one more: in 16 bits -32768 passes, while 32768 fails at its fifth digit.
    std::uint64_t limit = hex ? hex_limit : static_cast<std::uint64_t>(highest) + (negative ? 1 : 0);
    if (magnitude > limit) return Failure(i);
  }

  std::int64_t value = static_cast<std::int64_t>(magnitude);
  // Hexadecimal digits are a bit pattern: $FFFF is -1 in 16 bits.
  if (hex && value > highest) value -= static_cast<std::int64_t>(hex_limit) + 1;
  if (negative) value = -value;
  return NumberValue{static_cast<std::int32_t>(value), 0};
}

}  // namespace session
}  // namespace vantrell
