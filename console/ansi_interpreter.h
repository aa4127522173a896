// Carries out on the local screen the ANSI sequences the door sends: SGR,
// clears, cursor moves, save and restore. Never sees plain text.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrell {
inline namespace console {

class LocalScreen;

// The letters that end the sequences the door sends; a sequence is carried
// out once one of them arrives.
constexpr std::string_view kAnsiFinals = "ABCDfHJKmus";

// The interpreter's colours and saved cursor, kept from call to call.
struct AnsiState {
  std::uint8_t AnsiForeground = 0;  // 0-15, or 16-31 with blink
  std::uint8_t AnsiBackground = 0;  // 0-7
  bool AnsiBold = false;
  bool AnsiBlink = false;
  int SavedRow = 1;
  int SavedColumn = 1;
  friend bool operator==(const AnsiState&, const AnsiState&) = default;
};

// The sequence after the ESC, from "[" to its final letter (kAnsiFinals),
// carried out on the process-wide local screen with the process-wide state.
void AnsiInterpret(std::string_view sequence);
void AnsiInterpret(LocalScreen& screen, std::string_view sequence);
// The pure core: the screen and the state are given.
void AnsiInterpret(LocalScreen& screen, AnsiState& state, std::string_view sequence);
// The leading decimal digits of at most two characters; 0 when none.
std::uint8_t AnsiNumber(std::string_view text);
// Back to the start state (colours 0, bold and blink off).
void AnsiReset();
// The process-wide state (tests read it).
const AnsiState& CurrentAnsiState();

}  // namespace console
}  // namespace vantrell
