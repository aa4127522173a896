// JSON from another program read with a bound on its nesting, so no input
// makes the parser, the copies or the writer recurse without end.
#pragma once

#include <string>
#include <string_view>

#include "app/entry_tail.h"

namespace vantrell {
inline namespace exchange {

// Parses text (a UTF-8 byte order mark skipped) into value, arrays and
// objects nested at most max_levels deep. Empty when it worked, else the
// reason: "not JSON: ..." or "nested deeper than N levels".
std::string ParseJsonInput(std::string_view text, int max_levels, EntryObject& value);

}  // namespace exchange
}  // namespace vantrell
