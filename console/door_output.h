// Every text the door shows goes through here: to the caller through the port
// and to the sysop's local screen, in the caller's display mode.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
// Ending "CrLf" appends CR LF; anything else ("NoCrLf") nothing.
void DoorWriteText(std::string_view text, std::string_view ending, std::uint8_t background,
                   std::uint8_t foreground, std::uint8_t blink);
void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink);
void DoorGotoXY(int row, int column);
void DoorClearScreen();
void DoorNewLine();
void DoorEraseChar(char c);
void DoorSendRaw(std::string_view text);
// The background and foreground of a Ctrl-K [ code: two hexadecimal digits
// in the order of a PC attribute byte. False when the code is anything else.
bool ParseColorCode(std::string_view code, int* background, int* foreground);
// The SGR sequence for an embedded Ctrl-K [ code (Color mode only, else empty).
Text ColorCodeToAnsi(std::string_view code);
void DoorLocalWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
void DoorLocalWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text);
void ScrollTextArea();
