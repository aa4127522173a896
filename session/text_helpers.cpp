/*
 * Makes the short texts the door shares: case conversion by table lookup, padding and cutting,
 * number and clock formatting, and two path helpers. The case maps are computed at compile time
 * and only read afterwards, so the functions keep no state of their own. Each clock text takes a
 * single reading of TheClock and passes its fields through TwoDigits, so one text never mixes two
 * moments.
 */
#include "session/text_helpers.h"

#include <array>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"

namespace vantrell {
inline namespace session {

namespace {

// Code page 437 letters with a case form outside ASCII; each row records one
// mapping of the upper- or lower-case table.
struct CaseMapping {
  std::uint8_t from;
  std::uint8_t to;
};

// Accented letters without a capital in the code page fall back to the plain letter, as 0x83 to
// 0x41 (A). Several letters therefore share one capital, and lower-casing cannot bring them back;
// kLowerTable holds only the eight pairs that work both ways.
constexpr CaseMapping kUpperTable[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
    {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
    {0xA4, 0xA5},
};

constexpr CaseMapping kLowerTable[] = {
    {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84}, {0x8F, 0x86},
    {0x80, 0x87}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4},
};

// Both tables spread over all 256 characters once, at start.
template <std::size_t Size>
constexpr std::array<std::uint8_t, 256> BuildCaseMap(const CaseMapping (&table)[Size], char first, char last,
                                                     int shift) {
  std::array<std::uint8_t, 256> map{};
  // Every character first maps to itself, so digits, signs and frame characters pass unchanged.
  // The letter range and then the table overwrite their own places, which is why this fill has to
  // come first.
  for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c);
  for (int c = first; c <= last; ++c) map[c] = static_cast<std::uint8_t>(c + shift);
  for (const CaseMapping& m : table) map[m.from] = m.to;
  return map;
}

constexpr auto kUpperMap = BuildCaseMap(kUpperTable, 'a', 'z', 'A' - 'a');
constexpr auto kLowerMap = BuildCaseMap(kLowerTable, 'A', 'Z', 'a' - 'A');

}  // namespace

Text TwoDigits(int value) {
  char buffer[8];
  // The remainder keeps the text at two digits: 7 gives "07" and 1994 gives "94".
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return Text(buffer);
}

Text NumToText(std::int32_t value) { return Text(std::to_string(value)); }

Text WordToText(std::uint16_t value) { return Text(std::to_string(value)); }

Text HexWord(std::uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  Text text;
  // Takes four bits at a time from the top, so leading zeros stay: 0x1A2 gives "01A2".
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// The cast comes before the lookup because char may be signed: 0x81 would otherwise be a negative
// index.
char UpperChar(char c) { return static_cast<char>(kUpperMap[static_cast<std::uint8_t>(c)]); }

char LowerChar(char c) { return static_cast<char>(kLowerMap[static_cast<std::uint8_t>(c)]); }

Text UpperCase(std::string_view text) {
  Text source(text);  // named: a view of a temporary would dangle in the loop
  Text result;
  for (char c : source.view()) result += UpperChar(c);
  return result;
}

Text ProperCase(std::string_view text) {
  Text source(text);
  Text result;
  for (char c : source.view()) {
    // The decision looks at what was already written, so an empty result counts as a word start.
    // An apostrophe does not start a word: "jean-luc o'neil" becomes "Jean-Luc O'neil".
    bool word_start = result.empty() || result.back() == ' ' || result.back() == '-';
    result += word_start ? UpperChar(c) : LowerChar(c);
  }
  return result;
}

Text TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return Text(text.substr(0, end));
}

Text PadLeft(std::string_view text, std::int16_t width) {
  if (width < 1) return Text();
  Text source(text);
  std::size_t w = static_cast<std::size_t>(width);
  // A text that is too long keeps its left part, also when padding on the left: "12345" in width 3
  // gives "123".
  if (source.size() >= w) return Text(source.view().substr(0, w));
  return RepeatChar(static_cast<std::int16_t>(w - source.size()), ' ') + source;
}

Text PadRight(std::string_view text, std::int16_t width) {
  if (width < 1) return Text();
  Text result(text);
  // A width beyond what a Text holds ends with a full text, not at w.
  std::size_t w = static_cast<std::size_t>(width);
  if (result.size() >= w) return Text(result.view().substr(0, w));
  while (result.size() < w && !result.full()) result += ' ';
  return result;
}

Text RepeatChar(std::int16_t count, char c) {
  Text result;
  for (std::int16_t i = 0; i < count && !result.full(); ++i) result += c;
  return result;
}

Text LeftText(std::string_view text, std::int16_t count) {
  // Tested before the cast below, where a negative count would turn into a huge size and return
  // the whole text.
  if (count < 1) return Text();
  return Text(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(count))));
}

Text FirstWords(std::string_view text, std::int16_t count) {
  Text source(text);
  // Built unbounded: the blank after the last word is taken off before the
  // result is cut, so a 255-character word keeps its last character.
  std::string result;
  std::string_view remaining = source.view();
  // Each single blank ends a word, so two blanks in a row enclose an empty word that counts: two
  // words of "a  b" are "a" and an empty one, giving "a ".
  for (std::int16_t counter = 0; counter < count && !remaining.empty(); ++counter) {
    std::size_t blank = remaining.find(' ');
    result += remaining.substr(0, blank);
    result += ' ';
    remaining.remove_prefix(blank == std::string_view::npos ? remaining.size() : blank + 1);
  }
  if (!result.empty()) result.pop_back();
  return Text(result);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

PathText WithSeparator(std::string_view directory) {
  PathText full(directory);
  // An empty name gets no slash, since "/" alone would mean the root directory.
  if (!full.empty() && full.back() != '/' && full.back() != '\\') full += '/';
  return full;
}

Text DateString() {
  TimeOfDay now = TheClock().Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

Text TimeString() {
  TimeOfDay now = TheClock().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

Text LogTimeString() {
  TimeOfDay now = TheClock().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) + "." +
         TwoDigits(now.hundredths);
}

// The whole name is tested: DOS cut names at 79 characters, but a Linux drop-file
// directory of up to 79 characters plus a file name would then never be found.
bool FileExists(std::string_view name) { return AnyEntryMatches(PathText(name).view()); }

}  // namespace session
}  // namespace vantrell
