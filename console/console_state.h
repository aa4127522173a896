// The console's own state, one process-wide instance (ConsoleState Console).
#pragma once

#include <array>
#include <cstdint>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace console {

// The caller's terminal: a BBS terminal (code page 437, a form feed clears
// the screen) or an ordinary one that speaks UTF-8 and VT sequences.
enum class CallerTerminal : std::uint8_t { Bbs, Utf8 };

struct ConsoleState {
  // Current colour of the output layer.
  std::uint8_t CurrentBackground = 0;
  std::uint8_t CurrentForeground = 15;
  std::uint8_t CurrentBlink = 0;
  bool LocalDisplayOn = true;      // the sysop's screen follows the session

  // Port.
  bool FossilPresent = false;
  std::uint8_t FossilInitFunction = 0;
  CallerTerminal Terminal = CallerTerminal::Bbs;

  // Status rows: pages 0-9 for rows 24 and 25; page 10 switches them off.
  std::uint8_t StatusPage = 1;
  std::array<BoundedText<78>, 10> StatusRow24{};
  std::array<BoundedText<78>, 10> StatusRow25{};

  // Watch and key input.
  std::uint8_t InactivityLimit = 5;
  std::uint8_t InactivityCount = 5;
  bool WaitingForKey = false;
  std::uint16_t LastFiveSecondMark = 0;
  std::uint16_t LastMinuteMark = 0;
  bool ExtendedKey = false;
  void (*IdleHook)() = nullptr;    // called on every pass of the key wait

  // Line editor.
  Text InputBuffer;
};

extern ConsoleState Console;

}  // namespace console
}  // namespace vantrell
