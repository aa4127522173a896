// A greeting as it may be stored and printed: no control character and no
// escape sequence of the board's survives, whatever it sent. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell {
inline namespace probe {

// The board's data as UTF-8 text with LF line ends: escape sequences and
// control characters taken out (a CR, FF or LF ends a line), the rest kept
// as UTF-8 when all of it is, else read as code page 437.
std::string SafeGreetingText(std::string_view data);

// The first non-blank lines of a safe text, blanks at their ends trimmed and
// runs of blanks made one, each at most width characters.
std::vector<std::string> GreetingLines(std::string_view safe_text, std::size_t most_lines = 6,
                                       std::size_t width = 80);

// The SHA-256 of the board's data, in lower-case hexadecimal; a changed
// greeting gets another.
std::string GreetingHash(std::string_view data);

}  // namespace probe
}  // namespace vantrell
