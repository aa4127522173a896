#include "app/form_input.h"

#include "app/entry_rules.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "console/status_line.h"
#include "platform/clock.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

constexpr char kVerticalBar = static_cast<char>(0xB3);
constexpr char kBackspace = 0x08;
constexpr char kEnter = 0x0D;
// The questions and notices over the menu start here, inside its free area.
constexpr int kMenuPromptColumn = 41;

// Writes text in the colour of the output layer as it stands.
void WriteInCurrentColour(std::string_view text) {
  DoorWrite(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, text);
}

// The status rows drawn again, when they are shown.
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

void ShowMenuPrompt(std::string_view prompt, int frame_length) {
  DoorGotoXY(15, kMenuPromptColumn);
  DoorWrite(0, 15, 0, prompt);
  DoorGotoXY(16, kMenuPromptColumn - 1);
  DoorWrite(0, 7, 0, FieldFrame(frame_length));
  SelectInputAt(16, kMenuPromptColumn);
}

void ShowMenuNotice(std::string_view first_line, std::string_view second_line) {
  DoorGotoXY(17, kMenuPromptColumn);
  DoorWriteLn(0, 7, 0, first_line);
  DoorGotoXY(18, kMenuPromptColumn);
  DoorWriteLn(0, 7, 0, second_line);
  Delay(1000);
}

// The line editor types only some of the refused characters (bell, line
// feed, vertical tab, form feed, 1Dh to 1Fh and the quote); those ring the
// bell like a full field.
void ReadFormField(Text& result, std::uint16_t max_length) {
  DoorReadLine(result, max_length, RefusedFieldCharacters());
}

BoundedText<12> PhoneField(bool optional) {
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
    } else if (key == kEnter && optional && digits.empty()) {
      break;
    } else if (key == kBackspace && !digits.empty()) {
      if (!mark_after(digits.size()).empty()) DoorEraseChar(' ');
      DoorEraseChar(' ');
      digits.pop_back();
    }
    // Enter and every other key change nothing.
  }
  BoundedText<12> number = digits.empty() ? BoundedText<12>() : PhoneFromDigits(digits.view());
  DoorWriteLn(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, " ");
  RedrawStatusLine();
  return number;
}

}  // namespace app
}  // namespace vantrell
