// Every text the door shows goes through here: to the caller through the port
// and to the sysop's local screen, in the caller's display mode.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace console {

// Text in a colour (PC numbers: background 0-7, foreground 0-15, blink 0 or 1), with the watch.
void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
// DoorWrite and CR LF; with the status rows on, the local text scrolls above them.
void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
// Ending "CrLf" appends CR LF; anything else ("NoCrLf") nothing.
void DoorWriteText(std::string_view text, std::string_view ending, std::uint8_t background,
                   std::uint8_t foreground, std::uint8_t blink);
// The colour for the caller (Color mode) or for the local screen only (the other modes).
void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink);
// Cursor to row and column (1-based) on both sides; nothing in ASCII mode or off the screen.
void DoorGotoXY(int row, int column);
// Clears the caller's screen and the local one (only the text rows while the status rows are on).
void DoorClearScreen();
// CR LF to the caller and the local screen.
void DoorNewLine();
// Backspace, c, backspace: takes the character before the cursor off both screens.
void DoorEraseChar(char c);
// Bytes as they are to the caller and, while it follows the session, the local screen.
void DoorSendRaw(std::string_view text);
// The background and foreground of a Ctrl-K [ code: two hexadecimal digits
// in the order of a PC attribute byte. False when the code is anything else.
bool ParseColorCode(std::string_view code, int* background, int* foreground);
// The SGR sequence for an embedded Ctrl-K [ code (Color mode only, else empty).
Text ColorCodeToAnsi(std::string_view code);
// Text in a colour on the local screen only.
void DoorLocalWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
// DoorLocalWrite and CR LF.
void DoorLocalWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
// A local cursor below the text rows scrolls them up one and stays on the last.
void ScrollTextArea();

}  // namespace console
}  // namespace vantrell
