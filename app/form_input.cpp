#include "app/form_input.h"

#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/status_line.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace {

constexpr char kVerticalBar = static_cast<char>(0xB3);
constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;

// What a key does in a line input.
enum class KeyAction { Nothing, Erase, End, Ignore, Refuse, Take };

// The line editor's key classes; the double quote is refused on top.
KeyAction ActionOf(char key) {
  const auto code = static_cast<std::uint8_t>(key);
  if (code == 0x00) return KeyAction::Nothing;
  if (code == 0x08 || code == 0x10 || code == 0x7F) return KeyAction::Erase;
  if (code == 0x0D) return KeyAction::End;
  if (code >= 0x80 || (code >= 0x01 && code <= 0x06) || code == 0x09 || code == 0x0E || code == 0x0F ||
      (code >= 0x11 && code <= 0x1C))
    return KeyAction::Ignore;
  if (key == '"') return KeyAction::Refuse;
  return KeyAction::Take;
}

// Writes text in the colour of the output layer as it stands.
void WriteInCurrentColour(std::string_view text) {
  DoorWrite(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, text);
}

void RedrawStatusLine() {
  if (Session.StatusLineOn) DrawStatusLine();
}

}  // namespace

Text FieldFrame(int length) {
  Text frame(std::string_view(&kVerticalBar, 1));
  frame += RepeatChar(static_cast<std::int16_t>(length), '-');
  frame += kVerticalBar;
  return frame;
}

void BlankMenuPromptArea() {
  for (int row = 15; row <= 18; ++row) {
    DoorGotoXY(row, 40);
    DoorWriteLn(0, 0, 0, RepeatChar(22, ' '));
  }
}

void SelectInputAt(int row, int column) {
  DoorGotoXY(row, column);
  DoorWrite(0, 15, 0, "");
}

void ReadFormField(Text& result, std::uint16_t max_length) {
  Text buffer;
  for (;;) {
    char key = DoorGetKey();
    if (Console.ExtendedKey) continue;
    KeyAction action = ActionOf(key);
    if (action == KeyAction::End) break;
    switch (action) {
      case KeyAction::Erase:
        if (!buffer.empty()) {
          buffer.pop_back();
          DoorEraseChar(' ');
        }
        break;
      case KeyAction::Refuse:
        WriteInCurrentColour(std::string_view(&kBell, 1));
        break;
      case KeyAction::Take:
        if (buffer.size() >= max_length) {
          WriteInCurrentColour(std::string_view(&kBell, 1));
        } else {
          buffer += key;
          WriteInCurrentColour(std::string_view(&key, 1));
        }
        break;
      default:
        break;
    }
  }
  result = buffer;
  DoorNewLine();
  RedrawStatusLine();
}

BoundedText<12> PhoneField() {
  WriteInCurrentColour("(");
  BoundedText<10> digits;
  // The punctuation echoed after the third and the sixth digit.
  auto mark_after = [](std::size_t held) -> std::string_view { return held == 3 ? ")" : held == 6 ? "-" : ""; };
  while (digits.size() < 10) {
    char key = DoorGetKey();
    if (key >= '0' && key <= '9') {
      digits += key;
      WriteInCurrentColour(std::string_view(&key, 1));
      if (std::string_view mark = mark_after(digits.size()); !mark.empty()) WriteInCurrentColour(mark);
    } else if (key == kBackspace && !digits.empty()) {
      if (!mark_after(digits.size()).empty()) DoorEraseChar(' ');
      DoorEraseChar(' ');
      digits.pop_back();
    }
    // Enter and every other key change nothing.
  }
  BoundedText<12> number = digits.view().substr(0, 3);
  number += '-';
  number += digits.view().substr(3, 3);
  number += '-';
  number += digits.view().substr(6, 4);
  DoorWriteLn(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, " ");
  RedrawStatusLine();
  return number;
}
