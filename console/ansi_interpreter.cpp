#include "console/ansi_interpreter.h"

#include <vector>

#include "console/local_screen_internal.h"
#include "console/pc_colors.h"

namespace vantrell {
inline namespace console {

namespace {
AnsiState state;

// ANSI colour digit (black, red, green, yellow, blue, magenta, cyan, white)
// -> PC colour (black, red, green, brown, blue, magenta, cyan, grey).
std::uint8_t PcColorOfAnsi(unsigned digit) { return AnsiColorMap[digit]; }

// Every parameter: AnsiNumber of the two characters after the "[" and after
// each ";". Only the first two digits of a parameter count.
std::vector<std::uint8_t> Parameters(std::string_view sequence) {
  std::vector<std::uint8_t> parameters;
  for (std::size_t i = 0; i < sequence.size(); ++i)
    if (i == 0 || sequence[i] == ';') parameters.push_back(AnsiNumber(sequence.substr(i + 1, 2)));
  return parameters;
}

// One SGR parameter's change to the state.
void ApplyRendition(AnsiState& s, std::uint8_t parameter) {
  if (parameter == 0) {
    s.AnsiBold = s.AnsiBlink = false;
    s.AnsiForeground = 7;
    s.AnsiBackground = 0;
  } else if (parameter == 1) {
    s.AnsiBold = true;
  } else if (parameter == 5) {
    s.AnsiBlink = true;
  } else if (parameter >= 30 && parameter <= 37) {
    s.AnsiForeground = static_cast<std::uint8_t>(PcColorOfAnsi(parameter - 30u) + (s.AnsiBold ? 8 : 0));
  } else if (parameter >= 40 && parameter <= 47) {
    s.AnsiBackground = PcColorOfAnsi(parameter - 40u);
  }
}

// SGR: every parameter in turn, then bold and blink folded into the foreground.
void SelectRendition(LocalScreen& screen, AnsiState& s, const std::vector<std::uint8_t>& parameters) {
  for (std::uint8_t parameter : parameters) ApplyRendition(s, parameter);
  if (s.AnsiBold && s.AnsiForeground < 8) s.AnsiForeground = static_cast<std::uint8_t>(s.AnsiForeground + 8);
  if (s.AnsiBlink && s.AnsiForeground < 16) s.AnsiForeground = static_cast<std::uint8_t>(s.AnsiForeground + 16);
  screen.SetColors(s.AnsiForeground, s.AnsiBackground);
}
}  // namespace

std::uint8_t AnsiNumber(std::string_view text) {
  int number = 0;
  for (std::size_t i = 0; i < text.size() && i < 2 && text[i] >= '0' && text[i] <= '9'; ++i)
    number = number * 10 + (text[i] - '0');
  return static_cast<std::uint8_t>(number);
}

// Sequences that do not begin with "[" are not ours and are dropped.
void AnsiInterpret(LocalScreen& screen, AnsiState& s, std::string_view sequence) {
  if (sequence.size() < 2 || sequence.front() != '[') return;
  std::vector<std::uint8_t> parameters = Parameters(sequence);
  // A cursor move by the parameter, or by 1 when the letter follows the "[".
  int count = sequence.size() == 2 ? 1 : parameters[0];
  int row = screen.Row();
  int column = screen.Column();
  switch (sequence.back()) {
    case 'm':
      SelectRendition(screen, s, parameters);
      break;
    case 'J':
      screen.ClearScreen();
      break;
    case 'K':
      screen.ClearToEndOfLine();
      break;
    case 'A':
      screen.MoveTo(row - (count > row ? row : count), column);
      break;
    case 'B':
      screen.MoveTo(row + count, column);
      break;
    case 'C':
      screen.MoveTo(row, column + count);
      break;
    case 'D':
      screen.MoveTo(row, column - (count > column ? column : count));
      break;
    case 'H':
    case 'f':
      screen.MoveTo(parameters[0] == 0 ? 1 : parameters[0], parameters.size() > 1 ? parameters[1] : 1);
      break;
    case 's':
      s.SavedRow = row;
      s.SavedColumn = column;
      break;
    case 'u':
      screen.MoveTo(s.SavedRow, s.SavedColumn);
      break;
    default:
      break;
  }
}

void AnsiInterpret(LocalScreen& screen, std::string_view sequence) { AnsiInterpret(screen, state, sequence); }

void AnsiInterpret(std::string_view sequence) { AnsiInterpret(Local(), sequence); }

void AnsiReset() { state = AnsiState{}; }

const AnsiState& CurrentAnsiState() { return state; }

}  // namespace console
}  // namespace vantrell
