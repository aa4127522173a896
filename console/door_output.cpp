#include "console/door_output.h"

#include <string>

#include "console/ansi_interpreter.h"
#include "console/caller_terminal.h"
#include "console/comm_port.h"
#include "console/console_state.h"
#include "console/key_input.h"
#include "console/local_screen_internal.h"
#include "console/pc_colors.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {
constexpr char kEscape = '\x1B';
constexpr char kColorCodeLead = '\x0B';  // Ctrl-K, followed by "[" and two hex digits
constexpr char kFormFeed = '\x0C';
constexpr char kBackspace = '\x08';
constexpr std::string_view kCrLf = "\r\n";
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kBlack = 0;
constexpr int kTextRows = 23;  // rows below belong to the status lines

// The caller gets colour sequences.
bool ColorMode() { return Session.DisplayMode == DisplayMode::Color; }

// The caller's terminal shows UTF-8, not code page 437.
bool Utf8Caller() { return Console.Terminal == CallerTerminal::Utf8; }

// The bytes for the caller's terminal: code page 437 as it stands, or its
// UTF-8 form (*converted holds it).
std::string_view ForCaller(std::string_view text, std::string* converted) {
  if (!Utf8Caller()) return text;
  *converted = ForUtf8Terminal(text, Session.DisplayMode != DisplayMode::Ascii);
  return *converted;
}

// ESC [ with intensity, blink, the foreground and background digits.
Text SgrSequence(int intensity, bool blink, int foreground, int background) {
  std::string sequence = "\x1B[";
  sequence += blink ? std::to_string(intensity) + ";5" : "0;" + std::to_string(intensity);
  sequence += ";3" + std::to_string(AnsiColorMap[static_cast<std::size_t>(foreground & 15)]);
  sequence += ";4" + std::to_string(AnsiColorMap[static_cast<std::size_t>(background & 15)]) + "m";
  return Text(sequence);
}

// The local half of output: escape sequences go to the interpreter, the rest
// is written at the cursor. An unfinished sequence is dropped at the end.
void ShowLocally(std::string_view text) {
  LocalScreen& screen = Local();
  std::string sequence;
  bool in_sequence = false;
  for (char c : text) {
    if (in_sequence) {
      sequence.push_back(c);
      if (kAnsiFinals.find(c) != std::string_view::npos) {
        AnsiInterpret(screen, sequence);
        in_sequence = false;
      }
    } else if (c == kEscape) {
      in_sequence = true;
      sequence.clear();
    } else {
      screen.Put(static_cast<std::uint8_t>(c));
    }
  }
}

// Replaces every Ctrl-K [ code with its SGR sequence (Color) or nothing.
Text ExpandColorCodes(Text text) {
  static constexpr char lead_bytes[] = {kColorCodeLead, '['};
  constexpr std::string_view lead(lead_bytes, sizeof lead_bytes);
  for (std::size_t at = text.view().find(lead); at != std::string_view::npos; at = text.view().find(lead)) {
    std::string_view rest = text.view().substr(at + lead.size());
    std::string_view code = rest.substr(0, 2);
    Text expanded(text.view().substr(0, at));
    expanded += ColorCodeToAnsi(code);
    expanded += rest.substr(code.size());
    text = expanded;
  }
  return text;
}

// Characters to the caller one at a time through the port's single-character
// send. A character that a UTF-8 terminal gets as several bytes (a glyph, the
// clear) is still one send: its first byte through the single send (which
// writes out what is queued on an unbuffered line), the rest as a block.
void SendChars(std::string_view chars) {
  for (char c : chars) {
    std::string converted;
    std::string_view bytes = ForCaller(std::string_view(&c, 1), &converted);
    ComSendChar(bytes.front());
    for (bytes.remove_prefix(1); !bytes.empty();) bytes.remove_prefix(ComSendBlock(bytes));
  }
}
}  // namespace

void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text) {
  DoorWriteText(text, "NoCrLf", background, foreground, blink);
}

void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text) {
  DoorWriteText(text, "CrLf", background, foreground, blink);
  if (Session.StatusLineOn) ScrollTextArea();
}

void DoorWriteText(std::string_view text, std::string_view ending, std::uint8_t background,
                   std::uint8_t foreground, std::uint8_t blink) {
  Text line(text);
  if (BoundedText<5>(ending) == "CrLf") line += kCrLf;
  WatchTick();
  if (background != Console.CurrentBackground || foreground != Console.CurrentForeground ||
      blink != Console.CurrentBlink) {
    Console.CurrentBackground = background;
    Console.CurrentForeground = foreground;
    Console.CurrentBlink = blink;
    WatchTick();
  }
  DoorSetColor(background, foreground, blink);
  DoorSendRaw(ExpandColorCodes(line));
  WatchTick();
}

void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
  int intensity = foreground > 7 ? 1 : 0;
  Text sequence = SgrSequence(intensity, blink != 0, intensity == 1 ? foreground - 8 : foreground, background);
  if (ColorMode())
    DoorSendRaw(sequence);
  else
    AnsiInterpret(Local(), sequence.view().substr(1));
}

// A wrong digit or a code cut off at the end of the text is no code.
bool ParseColorCode(std::string_view code, int* background, int* foreground) {
  if (code.size() < 2) return false;
  *background = HexDigitValue(code[0]);
  *foreground = HexDigitValue(code[1]);
  return *background >= 0 && *foreground >= 0;
}

// An invalid code yields nothing, as every code does outside Color mode.
Text ColorCodeToAnsi(std::string_view code) {
  int background = 0;
  int foreground = 0;
  if (!ColorMode() || !ParseColorCode(code, &background, &foreground)) return Text();
  bool blink = background >= 8;
  int intensity = foreground >= 8 ? 1 : 0;
  return SgrSequence(intensity, blink, foreground & 7, background & 7);
}

// Row and column are bytes to the callers; a negative one is as far off the
// screen as one above 25 or 80.
void DoorGotoXY(int row, int column) {
  bool off_screen = row > kScreenRows || column > kScreenColumns || row < 0 || column < 0;
  if (off_screen || Session.DisplayMode == DisplayMode::Ascii) return;
  std::string sequence = "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  DoorWrite(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink, sequence);
}

void DoorClearScreen() {
  Local().SetColors(kLightGrey, kBlack);
  if (!Session.StatusLineOn) {
    if (Session.DisplayMode == DisplayMode::Ascii) {
      Local().ClearScreen();
      if (!Session.LocalMode) SendChars(std::string_view(&kFormFeed, 1));
    } else {
      // A UTF-8 terminal leaves the cursor where it was; a BBS terminal homes it.
      DoorWrite(0, 15, 0, Utf8Caller() ? "\x1B[2J\x1B[H" : "\x1B[2J");
    }
    return;
  }
  if (!Session.LocalMode) SendChars(std::string_view(&kFormFeed, 1));
  if (Console.LocalDisplayOn) {
    for (int row = 1; row <= kTextRows; ++row) FillArea(1, row, kScreenColumns, row, kLightGrey, kBlack);
    Local().MoveTo(1, 1);
  }
}

void DoorNewLine() {
  if (!Session.LocalMode) SendChars(kCrLf);
  if (Console.LocalDisplayOn || Session.LocalMode) ShowLocally(kCrLf);
  if (Session.StatusLineOn) ScrollTextArea();
}

void DoorEraseChar(char c) {
  const char erase[] = {kBackspace, c, kBackspace};
  if (!Session.LocalMode) {
    WatchTick();
    SendChars(std::string_view(erase, sizeof erase));
  }
  for (char e : erase) Local().Put(static_cast<std::uint8_t>(e));
}

void DoorSendRaw(std::string_view text) {
  if (Console.LocalDisplayOn) ShowLocally(text);
  if (Session.LocalMode) return;
  std::string converted;
  text = ForCaller(text, &converted);
  for (;;) {
    WatchTick();
    std::size_t taken = ComSendBlock(text);
    if (taken >= text.size()) break;
    text.remove_prefix(taken);
  }
}

void DoorLocalWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text) {
  DoorSetColor(background, foreground, blink);
  if (Console.LocalDisplayOn) ShowLocally(Text(text));
}

void DoorLocalWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, std::string_view text) {
  DoorLocalWrite(background, foreground, blink, Text(text) + kCrLf);
  if (Session.StatusLineOn) ScrollTextArea();
}

void ScrollTextArea() {
  LocalScreen& screen = Local();
  if (screen.Row() <= kTextRows) return;
  ScrollAreaUp(1, 1, kScreenColumns, kTextRows);
  int column = screen.Column();
  screen.MoveTo(kTextRows, column);
}

}  // namespace console
}  // namespace vantrell
