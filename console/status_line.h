// The sysop's two status rows (24 and 25) on the local screen.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace console {

// The texts of pages 1 and 2 from the session (after the drop file is read).
void BuildStatusTexts();
// Rows 24 and 25 of the current page, tilde codes filled in; the cursor stays where it was.
void DrawStatusLine();
// Shows page 1-9 (the F keys); page 10 switches the rows off and blanks them.
void SelectStatusPage(std::uint8_t page);
// Eight flags as X and -, the least significant bit on the left.
BoundedText<8> FlagPattern(std::uint8_t flags);

}  // namespace console
}  // namespace vantrell
