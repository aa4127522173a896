// Small pure functions on texts, numbers, dates and file names that the whole
// door shares. Results are Text (255); the receiving field cuts them further.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace session {

Text NumToText(std::int32_t value);
Text WordToText(std::uint16_t value);
Text HexWord(std::uint16_t value);      // exactly four upper-case hex digits

char UpperChar(char c);                 // code page 437 case tables
char LowerChar(char c);
Text UpperCase(std::string_view text);
Text ProperCase(std::string_view text); // first letter and letters after blank or hyphen

Text TrimRight(std::string_view text);  // trailing 20h only
Text PadLeft(std::string_view text, std::int16_t width);
Text PadRight(std::string_view text, std::int16_t width);
Text RepeatChar(std::int16_t count, char c);
Text LeftText(std::string_view text, std::int16_t count);
Text FirstWords(std::string_view text, std::int16_t count);

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(char c);
// A directory with one trailing separator ('/' or '\\' already there counts);
// an empty directory stays empty (the current directory).
PathText WithSeparator(std::string_view directory);

// The last two decimal digits of a value from 0 up, with a leading zero.
Text TwoDigits(int value);
// Clock texts: MM-DD-YY, HH:MM:SS and HH:MM:SS.hh.
Text DateString();
Text TimeString();
Text LogTimeString();

// True when a directory entry matches; DOS wildcards * and ?, any kind of
// entry, names matched without regard to ASCII case.
bool FileExists(std::string_view name);

}  // namespace session
}  // namespace vantrell
