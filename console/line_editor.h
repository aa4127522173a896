// The line editor and the display-mode question.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

void DoorReadLine(Text& Result, std::uint16_t MaxLen);
template <std::size_t N>
void DoorReadLine(BoundedText<N>& Result, std::uint16_t MaxLen) {
  Text line;
  DoorReadLine(line, MaxLen);
  Result = line;
}
// Asks A, C or M; sets DisplayMode and returns the letter.
char AskDisplayMode();
