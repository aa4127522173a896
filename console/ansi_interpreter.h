// Carries out on the local screen the ANSI sequences the door sends: SGR,
// clears, cursor moves, save and restore. Never sees plain text.
#pragma once

#include <cstdint>
#include <string_view>

class LocalScreen;

// The sequence after the ESC, from "[" to its final letter ("ABCDfHJKmus").
void AnsiInterpret(std::string_view sequence);
void AnsiInterpret(LocalScreen& screen, std::string_view sequence);
// The leading decimal digits of at most two characters; 0 when none.
std::uint8_t AnsiNumber(std::string_view text);
// Back to the start state (colours 0, bold and blink off).
void AnsiReset();
