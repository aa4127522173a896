/*
 * Plays the part of the caller's terminal: it turns a UTF-8 and ANSI byte stream back into a grid
 * of code page 437 cells with PC colour attributes. Feed gathers bytes until a character or escape
 * sequence is complete, then Sequence moves the cursor, clears or recolours, or Put stores a cell
 * at the cursor. It handles only a few sequences and ignores the others.
 */
#include "tests/support/viewer_screen.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "console/pc_colors.h"
#include "session/code_page_437.h"

namespace vantrell {
inline namespace test_support {

namespace {

// UTF-8 glyph -> code page 437 byte, from the one glyph table (00h
// and the blank share a glyph; the blank wins).
const std::map<std::string, std::uint8_t>& GlyphBytes() {
  static const std::map<std::string, std::uint8_t> bytes = [] {
    std::map<std::string, std::uint8_t> table;
    // Later codes overwrite earlier ones with the same glyph, which is how the blank (20h) wins
    // over 00h.
    for (int c = 0; c <= 255; ++c) table[Cp437ToUtf8(static_cast<std::uint8_t>(c))] = static_cast<std::uint8_t>(c);
    return table;
  }();
  return bytes;
}

// The length of a UTF-8 character from its first byte.
std::size_t Utf8Length(std::uint8_t first) {
  if (first < 0x80) return 1;
  if ((first & 0xE0) == 0xC0) return 2;
  if ((first & 0xF0) == 0xE0) return 3;
  return 4;
}

// Splits at semicolons; an empty part counts as 0. So "12;40" gives 12 and 40, and an empty text
// gives a single 0, not an empty list.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::string text(parameters);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    numbers.push_back(std::atoi(text.substr(start, end - start).c_str()));
    start = end + 1;
  }
  return numbers;
}

}  // namespace

void ViewerScreen::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    // pending_ outlives the call, so a character or sequence cut between two Feed calls is still
    // put together.
    pending_.push_back(byte);
    auto first = static_cast<std::uint8_t>(pending_[0]);
    if (first == 0x1b) {
      if (pending_.size() < 2) continue;
      // Other escapes are dropped as two bytes.
      if (pending_[1] != '[') {
        pending_.clear();
        continue;
      }
      auto last = static_cast<std::uint8_t>(pending_.back());
      // The size check is needed because '[' itself lies in the range of final bytes, 40h to 7Eh.
      if (pending_.size() < 3 || last < 0x40 || last > 0x7E) continue;
      // Strips ESC, '[' and the final byte: ESC[12;40H passes "12;40" and 'H'.
      Sequence(std::string_view(pending_).substr(2, pending_.size() - 3), static_cast<char>(last));
      pending_.clear();
      continue;
    }
    if (first == '\a') {
      ++bells_;
      pending_.clear();
      continue;
    }
    if (pending_.size() < Utf8Length(first)) continue;
    auto glyph = GlyphBytes().find(pending_);
    // A character outside the code page still takes up a cell, as '?'.
    Put(glyph != GlyphBytes().end() ? glyph->second : '?');
    pending_.clear();
  }
}

void ViewerScreen::Sequence(std::string_view parameters, char final) {
  std::vector<int> numbers = Numbers(parameters);
  switch (final) {
    case 'H':
      // Positions count from 1; a missing or zero number means 1.
      row_ = numbers.size() >= 1 && numbers[0] > 0 ? numbers[0] : 1;
      column_ = numbers.size() >= 2 && numbers[1] > 0 ? numbers[1] : 1;
      break;
    case 'J':
      // Clears the whole screen whatever the parameter, in the current colours, and leaves the
      // cursor where it is.
      cells_.Fill(Cell{' ', attr_});
      break;
    case 'm':
      // Applied from left to right, so "0;5" resets to 07h and then sets blink, giving 87h. A bare
      // ESC[m arrives as 0 and resets.
      for (int n : numbers) {
        if (n == 0) attr_ = 0x07;
        if (n == 5) attr_ |= 0x80;
        // The attribute byte is blink (80h), background (70h) and foreground (0Fh). Each mask
        // keeps the bits its code doesn't set: F0h for a foreground, 8Fh for a background.
        if (n >= 30 && n <= 37) attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | AnsiColorMap[n - 30]);
        // Adding 8 sets the bright bit, which 30 to 37 clear.
        if (n >= 90 && n <= 97) attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (AnsiColorMap[n - 90] + 8));
        if (n >= 40 && n <= 47) attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (AnsiColorMap[n - 40] << 4));
      }
      break;
    default:
      break;  // cursor shown or hidden
  }
}

void ViewerScreen::Put(std::uint8_t c) {
  cells_.Set(row_, column_, Cell{c, attr_});
  ++column_;  // past column 80 the renderer always positions again
}

}  // namespace test_support
}  // namespace vantrell
