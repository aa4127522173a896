// The list file holds code page 437; everything the tool hands to people and
// other programs is UTF-8. Both directions go through the one glyph table
// the console draws the sysop's screen with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/code_page_437.h"  // Cp437ToUtf8Text, the way out

namespace vantrell {
inline namespace session {

// UTF-8 text as code page 437 bytes; none when the text is not UTF-8 or
// holds a character the code page has no place for.
std::optional<std::string> Utf8ToCp437Text(std::string_view utf8);
// UTF-8 text as code page 437 bytes for a field that must hold something:
// a character the code page lacks, or a malformed sequence, as '?'.
std::string Utf8ToCp437Lossy(std::string_view utf8);

}  // namespace session
}  // namespace vantrell
