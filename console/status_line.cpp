// STUB: the status rows arrive with the key-input work.
#include "console/status_line.h"

void BuildStatusTexts() {}
void DrawStatusLine() {}
void SelectStatusPage(std::uint8_t) {}
BoundedText<8> FlagPattern(std::uint8_t) { return BoundedText<8>("--------"); }
