// The line editor and the display-mode question.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace console {

// Reads one line into Result, at most MaxLen characters. A character in
// Refused rings the bell like a full field and is never stored.
void DoorReadLine(Text& Result, std::uint16_t MaxLen, std::string_view Refused = {});
template <std::size_t N>
void DoorReadLine(BoundedText<N>& Result, std::uint16_t MaxLen, std::string_view Refused = {}) {
  Text line;
  DoorReadLine(line, MaxLen, Refused);
  Result = line;
}
// Asks A, C or M; sets DisplayMode and returns the letter.
char AskDisplayMode();

}  // namespace console
}  // namespace vantrell
