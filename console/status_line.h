// The sysop's two status rows (24 and 25) on the local screen.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

void BuildStatusTexts();
void DrawStatusLine();
void SelectStatusPage(std::uint8_t page);
BoundedText<8> FlagPattern(std::uint8_t flags);
