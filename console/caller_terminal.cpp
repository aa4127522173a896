#include "console/caller_terminal.h"

#include <algorithm>
#include <optional>

#include "console/comm_port.h"
#include "console/console_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/code_page_437.h"
#include "session/debug_log.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {

constexpr char kEscape = '\x1B';
constexpr char kFormFeed = '\x0C';
// A UTF-8 terminal clears on this and homes the cursor, as a BBS terminal
// does on a form feed.
constexpr std::string_view kClearAndHome = "\x1B[2J\x1B[H";
// Control codes that act on every terminal and so are never shown as glyphs.
constexpr char kActingControlBytes[] = {'\0', '\a', '\b', '\t', '\n', '\r', kEscape};
constexpr std::string_view kActingControls(kActingControlBytes, sizeof kActingControlBytes);

// The probe: back to the line's start, e acute (C3h A9h: one glyph on a UTF-8
// terminal, two on a code page 437 one), then where is the cursor?
constexpr std::string_view kProbe = "\r\xC3\xA9\x1B[6n";
constexpr unsigned kProbeWaitMs = 1000;
// A caller who floods the line during the probe does not keep it waiting.
constexpr std::size_t kProbeReadLimit = 256;
// The digits of a row or column in a cursor-position answer.
constexpr std::size_t kAnswerDigits = 3;
// Blanks the probe's glyphs when the terminal did not say how many it drew.
constexpr int kProbeWidest = 3;
constexpr int kScreenWidth = 80;

enum class TerminalSetting { Bbs, Utf8, Auto };

struct TerminalSettingName {
  std::string_view name;
  TerminalSetting setting;
};

constexpr TerminalSettingName kTerminalSettings[] = {
    {"BBS", TerminalSetting::Bbs},
    {"UTF8", TerminalSetting::Utf8},
    {"AUTO", TerminalSetting::Auto},
};

// The setting a text names in any case; nullopt for anything else.
std::optional<TerminalSetting> ParseTerminalSetting(std::string_view text) {
  Text upper = UpperCase(text);
  for (const TerminalSettingName& entry : kTerminalSettings)
    if (upper.view() == entry.name) return entry.setting;
  return std::nullopt;
}

// Bytes to the caller as they are, past the terminal conversion.
void SendToLine(std::string_view bytes) {
  while (!bytes.empty()) bytes.remove_prefix(ComSendBlock(bytes));
  ComFlush();
}

// Milliseconds since midnight, for the probe's bound.
long MsOfDay(const TimeOfDay& t) {
  return ((t.hour * 60L + t.minute) * 60L + t.second) * 1000L + t.hundredths * 10L;
}

// How long the probe has waited; a wait across midnight counts on.
unsigned MsSince(long start) {
  constexpr long kDayMs = 24L * 60 * 60 * 1000;
  long now = MsOfDay(TheClock().Now());
  return static_cast<unsigned>((now - start + kDayMs) % kDayMs);
}

// Digits of an answer from at, at most kAnswerDigits; *value gets their number.
std::size_t ReadDigits(std::string_view text, std::size_t at, int* value) {
  std::size_t end = at;
  *value = 0;
  while (end < text.size() && end - at < kAnswerDigits && text[end] >= '0' && text[end] <= '9')
    *value = *value * 10 + (text[end++] - '0');
  return end - at;
}

enum class AnswerMatch { Whole, Cut, None };

// A cursor-position answer, ESC [ row ; column R, at the start of text.
AnswerMatch MatchAnswer(std::string_view text, int* column, std::size_t* length) {
  int row = 0;
  std::size_t at = 0;
  // Each step: the byte or digits expected next; running out is a cut answer.
  if (at >= text.size()) return AnswerMatch::Cut;
  if (text[at++] != kEscape) return AnswerMatch::None;
  if (at >= text.size()) return AnswerMatch::Cut;
  if (text[at++] != '[') return AnswerMatch::None;
  std::size_t digits = ReadDigits(text, at, &row);
  at += digits;
  if (at >= text.size()) return AnswerMatch::Cut;
  if (digits == 0 || text[at++] != ';') return AnswerMatch::None;
  digits = ReadDigits(text, at, column);
  at += digits;
  if (at >= text.size()) return AnswerMatch::Cut;
  if (digits == 0 || text[at++] != 'R') return AnswerMatch::None;
  *length = at;
  return AnswerMatch::Whole;
}

}  // namespace

std::string ForUtf8Terminal(std::string_view text, bool escapes_allowed) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (c == kFormFeed && escapes_allowed)
      out += kClearAndHome;
    else if (c == kFormFeed || kActingControls.find(c) != std::string_view::npos || (byte >= 0x20 && byte < 0x7F))
      out.push_back(c);
    else
      AppendCp437AsUtf8(out, byte);
  }
  return out;
}

ProbeAnswer ReadProbeAnswer(std::string_view received) {
  ProbeAnswer answer;
  for (std::size_t at = 0; at < received.size();) {
    int column = 0;
    std::size_t length = 0;
    AnswerMatch match = received[at] == kEscape ? MatchAnswer(received.substr(at), &column, &length)
                                                : AnswerMatch::None;
    if (match == AnswerMatch::Cut) break;
    if (match == AnswerMatch::Whole) {
      if (answer.column == 0) answer.column = column;
      at += length;
      continue;
    }
    answer.typed.push_back(received[at++]);
  }
  return answer;
}

bool ProbeTerminal(const std::function<void(std::string_view)>& send, const std::function<int(unsigned)>& receive,
                   std::string* typed, int* column) {
  send(kProbe);
  std::string received;
  long start = MsOfDay(TheClock().Now());
  while (received.size() < kProbeReadLimit) {
    unsigned waited = MsSince(start);
    if (waited >= kProbeWaitMs) break;
    int byte = receive(kProbeWaitMs - waited);
    if (byte < 0) break;
    received.push_back(static_cast<char>(byte));
    if (ReadProbeAnswer(received).column > 0) break;
  }
  ProbeAnswer answer = ReadProbeAnswer(received);
  int moved = answer.column - 1;
  int drawn = answer.column > 0 ? std::clamp(moved, 0, kScreenWidth) : kProbeWidest;
  std::string wipe(static_cast<std::size_t>(drawn) + 2, ' ');
  wipe.front() = '\r';
  wipe.back() = '\r';
  send(wipe);
  *typed = std::move(answer.typed);
  *column = answer.column;
  return moved == 1;
}

void DetectCallerTerminal() {
  std::string typed;
  int column = 0;
  bool utf8 = ProbeTerminal(SendToLine, ComReceiveByte, &typed, &column);
  Console.Terminal = utf8 ? CallerTerminal::Utf8 : CallerTerminal::Bbs;
  ComTypedAhead(typed);
  int moved = column - 1;
  if (column == 0)
    DebugLog("Terminal probe: no answer, code page 437");
  else
    DebugLog("Terminal probe: moved " + NumToText(moved) + (moved == 1 ? " column, UTF-8" : " columns, code page 437"));
}

void ChooseCallerTerminal() { ChooseCallerTerminal(GetEnv("MX_TERMINAL").value_or("bbs")); }

void ChooseCallerTerminal(std::string_view setting) {
  if (Session.LocalMode) return;
  std::optional<TerminalSetting> chosen = ParseTerminalSetting(setting);
  if (!chosen) DebugLog("MX_TERMINAL: not bbs, utf8 or auto; code page 437");
  switch (chosen.value_or(TerminalSetting::Bbs)) {
    case TerminalSetting::Bbs: Console.Terminal = CallerTerminal::Bbs; break;
    case TerminalSetting::Utf8: Console.Terminal = CallerTerminal::Utf8; break;
    case TerminalSetting::Auto: DetectCallerTerminal(); break;
  }
}

}  // namespace console
}  // namespace vantrell
