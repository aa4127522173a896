// The pieces the prompts and the entry form share: field frames, the menu's
// prompt area, the form's line input and the phone-number field.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace app {

// The vertical bar, as many hyphens as the field is long, the vertical bar.
Text FieldFrame(int length);
// Rows 15 to 18 from column 40 blanked (22 blanks each), where Find and
// Search ask over the menu.
void BlankMenuPromptArea();
// Moves to the input position and selects bright white for the echo.
void SelectInputAt(int row, int column);
// A question over the menu: the prompt on row 15 from column 41, the field's
// frame under it from column 40, and the input selected inside the frame.
void ShowMenuPrompt(std::string_view prompt, int frame_length);
// Two light grey lines on rows 17 and 18 from column 41, left for a second.
void ShowMenuNotice(std::string_view first_line, std::string_view second_line);

// The line editor of the entry form: as DoorReadLine, but a double quote or
// a control character, which the list file cannot hold, rings the bell like
// a full field, so a field holds printable text only.
void ReadFormField(Text& result, std::uint16_t max_length);
template <std::size_t N>
void ReadFormField(BoundedText<N>& result, std::uint16_t max_length) {
  Text line;
  ReadFormField(line, max_length);
  result = line;
}

// Ten digits typed as (123)456-7890; returns "123-456-7890". When optional,
// Enter before the first digit returns an empty number.
BoundedText<12> PhoneField(bool optional = false);

}  // namespace app
}  // namespace vantrell
