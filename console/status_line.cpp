#include "console/status_line.h"

#include <array>
#include <string_view>

#include "console/console_state.h"
#include "console/door_output.h"
#include "console/local_screen_internal.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {

constexpr int kFirstStatusRow = 24;
constexpr int kLastStatusRow = 25;
constexpr int kLastTextRow = 23;
constexpr int kStatusColumn = 2;
constexpr std::uint8_t kStatusForeground = 0;
constexpr std::uint8_t kStatusBackground = 7;
constexpr std::uint8_t kStatusAttribute = kStatusForeground + 16 * kStatusBackground;  // 70h
constexpr std::uint8_t kStatusOffPage = 10;
constexpr std::size_t kStatusTextMax = 78;

// Width each substitution value is padded to.
constexpr std::int16_t kSpeedWidth = 10;
constexpr std::int16_t kMinutesWidth = 7;
constexpr std::int16_t kSecurityWidth = 5;

const char* const kNoFlags = "Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ";

// The live values of one redraw, looked up by the letter after a tilde.
struct Substitution {
  char letter;
  Text value;
};

// ~A: the caller's display mode.
Text ModeText() {
  switch (Session.DisplayMode) {
    case DisplayMode::Color:
      return "[ANSI]";
    case DisplayMode::Mono:
      return "[MONO]";
    case DisplayMode::Ascii:
      break;
  }
  return "      ";
}

// In the order they are tried at each tilde.
std::array<Substitution, 5> CurrentSubstitutions() {
  return {{
      {'R', PadRight(NumToText(Session.MinutesLeft) + " Min", kMinutesWidth)},
      {'S', PadRight(NumToText(Session.SecurityLevel), kSecurityWidth)},
      {'C', LeftText(TimeString(), 5)},
      {'A', ModeText()},
      {'B', PadRight(FirstWords(ProperCase(Session.BaudText), 1) + " Bps", kSpeedWidth)},
  }};
}

// Replaces the tilde codes of a page text; a tilde that starts no code
// becomes "?". Each pass leaves no tilde at or before its position, so the
// loop ends even when a value itself holds a tilde.
BoundedText<kStatusTextMax> Substitute(std::string_view page_text, const std::array<Substitution, 5>& values) {
  BoundedText<kStatusTextMax> text(page_text);
  for (;;) {
    std::string line = text.str();
    std::size_t at = line.find('~');
    if (at == std::string::npos) return text;
    for (const Substitution& substitution : values) {
      if (at + 1 < line.size() && line[at] == '~' && line[at + 1] == substitution.letter) {
        line = line.substr(0, at) + substitution.value.str() + line.substr(at + 2);
        line = BoundedText<kStatusTextMax>(line).str();
      }
    }
    if (at < line.size() && line[at] == '~') line[at] = '?';
    text = line;
  }
}

// Whether the local screen follows the session (Alt-D).
Text SnoopText() { return Console.LocalDisplayOn ? "ON" : "OFF"; }

// Page 3 follows the session, so it is built again at every redraw.
void BuildPageThree() {
  Console.StatusRow24[3] = "Program started on: " + Session.StartDate + " at " + LeftText(Session.StartTime, 5) +
                           "   Current Time : ~C   ~R Left";
  if (Session.UseExitInfo)
    Console.StatusRow25[3] = "Flags:  A:[" + Session.FlagsA + "]  B:[" + Session.FlagsB + "]  C:[" +
                             Session.FlagsC + "]  D:[" + Session.FlagsD + "]   [Snoop " + SnoopText() + "]";
  else
    Console.StatusRow25[3] = kNoFlags + SnoopText() + "]";
}

// The 256 flag patterns, each written with the most significant bit first.
constexpr std::array<std::array<char, 8>, 256> MakeFlagPatterns() {
  std::array<std::array<char, 8>, 256> patterns{};
  for (int value = 0; value < 256; ++value)
    for (int bit = 0; bit < 8; ++bit) patterns[value][bit] = (value >> (7 - bit)) & 1 ? 'X' : '-';
  return patterns;
}

constexpr std::array<std::array<char, 8>, 256> kFlagPatterns = MakeFlagPatterns();

}  // namespace

void BuildStatusTexts() {
  Text row24 = ProperCase(Session.UserName) + " of " + ProperCase(Session.UserLocation) + " at ~B";
  auto blanks = static_cast<std::int16_t>(50 - static_cast<int>(Session.UserLocation.size()) -
                                          static_cast<int>(Session.UserName.size()));
  row24 += RepeatChar(blanks, ' ');
  row24 += "[Line " + Session.NodeText + "]";
  Console.StatusRow24[1] = row24;
  Console.StatusRow25[1] = "Security: ~S  Time : ~R     ~A              " +
                           PadLeft(TrimRight(LeftText(Session.ProgramName, 20)), 20);
  Console.StatusRow24[2] = "BBS Name:   " + ProperCase(Session.BbsName);
  Console.StatusRow25[2] = "Sysop Name: " + ProperCase(Session.SysopName);
}

void DrawStatusLine() {
  // The cursor is kept out of the status rows first, and remembered after,
  // so the caller's next text does not land on them.
  if (Local().Row() > kLastTextRow) ScrollTextArea();
  int row = Local().Row();
  int column = Local().Column();
  FillArea(1, kFirstStatusRow, 80, kLastStatusRow, kStatusForeground, kStatusBackground);
  BuildPageThree();
  std::array<Substitution, 5> values = CurrentSubstitutions();
  std::size_t page = Console.StatusPage < Console.StatusRow24.size() ? Console.StatusPage : 0;
  FastWrite(kStatusColumn, kFirstStatusRow, kStatusAttribute, Substitute(Console.StatusRow24[page], values));
  FastWrite(kStatusColumn, kLastStatusRow, kStatusAttribute, Substitute(Console.StatusRow25[page], values));
  Local().MoveTo(row, column);
}

void SelectStatusPage(std::uint8_t page) {
  Session.StatusLineOn = true;
  Console.StatusPage = page;
  if (page == kStatusOffPage) {
    Session.StatusLineOn = false;
    std::uint8_t attr = Local().Attr();
    int row = Local().Row();
    int column = Local().Column();
    FillArea(1, kFirstStatusRow, 80, kLastStatusRow, attr & 0x0F, attr >> 4);
    Local().MoveTo(row, column);
  }
  if (Session.StatusLineOn) DrawStatusLine();
}

BoundedText<8> FlagPattern(std::uint8_t flags) {
  const std::array<char, 8>& most_significant_first = kFlagPatterns[flags];
  return BoundedText<8>(std::string(most_significant_first.rbegin(), most_significant_first.rend()));
}

}  // namespace console
}  // namespace vantrell
