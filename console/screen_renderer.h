// Turns the difference between what the sysop's terminal shows and what the
// local screen holds into the bytes for the terminal. Pure: it never writes.
#pragma once

#include <cstdint>
#include <string>

#include "console/local_screen.h"

namespace vantrell {
inline namespace console {

// A picture of the terminal: cells and cursor, or unknown (nothing drawn yet).
struct TerminalPicture {
  ScreenBuffer cells;
  int row = 1;     // cursor, 1-based
  int column = 1;
  int beeps = 0;   // bells sounded so far; a new one rings on the terminal
  bool known = false;
  friend bool operator==(const TerminalPicture&, const TerminalPicture&) = default;
};

// The bytes that turn `shown` into `wanted`: only changed cells, 16-colour SGR
// (bright foregrounds as 90-97, blink as 5), code page 437 as UTF-8 glyphs when
// utf8, else the raw bytes, and a bell for new beeps. Empty when nothing
// changed.
std::string RenderScreen(const TerminalPicture& shown, const TerminalPicture& wanted, bool utf8);

}  // namespace console
}  // namespace vantrell
