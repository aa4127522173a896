#include "console/line_editor.h"

#include <array>
#include <string_view>

#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/status_line.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {

enum class LineKey : std::uint8_t { Nothing, RubOut, Enter, Ignored, Typed };

struct KeyRange {
  std::uint8_t first;
  std::uint8_t last;
  LineKey action;
  bool utf8_caller_only = false;  // ignored unless the caller's terminal is UTF-8
};

// What each key does in a line input; keys in no range are typed.
constexpr KeyRange kLineKeys[] = {
    {0x00, 0x00, LineKey::Nothing},
    {0x01, 0x06, LineKey::Ignored},
    {0x08, 0x08, LineKey::RubOut},
    {0x09, 0x09, LineKey::Ignored},
    {0x0D, 0x0D, LineKey::Enter},
    {0x0E, 0x0F, LineKey::Ignored},
    {0x10, 0x10, LineKey::RubOut},  // Ctrl-P
    {0x11, 0x1C, LineKey::Ignored},  // ESC among them
    {0x7F, 0x7F, LineKey::RubOut},
    // Letters, symbols, box drawing, Greek and mathematics of code page 437.
    {0x80, 0xFF, LineKey::Typed, true},
};

// What a key does in a line input. The characters from 80h up are typed by a
// caller on a UTF-8 terminal, whose characters arrive as code page 437; a
// BBS terminal's bytes from 80h up stay ignored, as they always were.
LineKey ActionOf(char key) {
  auto byte = static_cast<std::uint8_t>(key);
  for (const KeyRange& range : kLineKeys) {
    if (byte < range.first || byte > range.last) continue;
    if (range.utf8_caller_only && Console.Terminal != CallerTerminal::Utf8) return LineKey::Ignored;
    return range.action;
  }
  return LineKey::Typed;
}

// Echo and bell go out in the colour the caller is already in.
void WriteInCurrentColor(std::string_view text) {
  DoorWrite(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, text);
}

// The display-mode question: the letter, what it selects, and its line.
struct DisplayChoice {
  char letter;
  DisplayMode mode;
  std::string_view line;
};

constexpr DisplayChoice kDisplayChoices[] = {
    {'A', DisplayMode::Ascii, "A> ASCII characters only - no colors or graphics"},
    {'C', DisplayMode::Color, "C> Color graphics - colors and graphics"},
    {'M', DisplayMode::Mono, "M> Mono graphics - graphics but no colors"},
};

// The choice an upper-case letter names; null for any other key.
const DisplayChoice* ChoiceFor(char letter) {
  for (const DisplayChoice& choice : kDisplayChoices)
    if (choice.letter == letter) return &choice;
  return nullptr;
}

}  // namespace

void DoorReadLine(Text& Result, std::uint16_t MaxLen, std::string_view Refused) {
  Console.InputBuffer.clear();
  for (bool done = false; !done;) {
    char key = DoorGetKey();
    if (Console.ExtendedKey) continue;
    switch (ActionOf(key)) {
      case LineKey::Nothing:
      case LineKey::Ignored:
        break;
      case LineKey::RubOut:
        if (!Console.InputBuffer.empty()) {
          Console.InputBuffer.pop_back();
          DoorEraseChar(' ');
        }
        break;
      case LineKey::Enter:
        Console.InputBuffer += '\r';
        done = true;
        break;
      case LineKey::Typed:
        if (Console.InputBuffer.size() >= MaxLen || Console.InputBuffer.full() ||
            Refused.find(key) != std::string_view::npos) {
          WriteInCurrentColor("\x07");
        } else {
          Console.InputBuffer += key;
          WriteInCurrentColor(std::string_view(&key, 1));
        }
        break;
    }
  }
  std::string_view line = Console.InputBuffer.view();
  Result = line.substr(0, line.find('\r'));
  DoorNewLine();
  if (Session.StatusLineOn) DrawStatusLine();
}

char AskDisplayMode() {
  Session.DisplayMode = DisplayMode::Ascii;
  DoorNewLine();
  DoorWriteLn(0, 7, 0, "Please select one of the following display choices: ");
  DoorNewLine();
  for (const DisplayChoice& choice : kDisplayChoices) DoorWriteLn(0, 7, 0, choice.line);
  DoorNewLine();
  DoorWrite(0, 7, 0, "Select: ");
  const DisplayChoice* chosen = nullptr;
  while (chosen == nullptr) chosen = ChoiceFor(UpperChar(DoorGetKey()));
  DoorWriteLn(0, 7, 0, std::string_view(&chosen->letter, 1));
  Session.DisplayMode = chosen->mode;
  return chosen->letter;
}

}  // namespace console
}  // namespace vantrell
