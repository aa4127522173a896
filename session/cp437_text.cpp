#include "session/cp437_text.h"

#include <cstdint>
#include <map>

#include "session/code_page_437.h"

namespace vantrell {
inline namespace session {

namespace {

// The glyph table turned round: each glyph's UTF-8 form to its byte.
// Blank is the glyph of both 00h and 20h; the printable byte wins.
const std::map<std::string, std::uint8_t, std::less<>>& GlyphBytes() {
  static const std::map<std::string, std::uint8_t, std::less<>> table = [] {
    std::map<std::string, std::uint8_t, std::less<>> bytes;
    for (int c = 0x20; c <= 0xFF; ++c) bytes.emplace(Cp437ToUtf8(static_cast<std::uint8_t>(c)), c);
    for (int c = 0x00; c < 0x20; ++c) bytes.emplace(Cp437ToUtf8(static_cast<std::uint8_t>(c)), c);
    return bytes;
  }();
  return table;
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The one walk over a UTF-8 text: each character as its code page 437 byte,
// or as stand_in when it has none (a malformed sequence stands in for its
// lead byte only); without a stand-in such a character ends the walk.
std::optional<std::string> Walk(std::string_view utf8, std::optional<char> stand_in) {
  std::string cp437;
  cp437.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // ASCII as it is: a control character among it is the field rules'
    // business, which say so in their own words.
    if (lead < 0x80) {
      cp437 += utf8[i++];
      continue;
    }
    std::size_t length = SequenceLength(lead);
    if (length == 0 || i + length > utf8.size()) {
      if (!stand_in) return std::nullopt;
      cp437 += *stand_in;
      ++i;
      continue;
    }
    // A sequence the table does not hold, well formed or not, has no byte.
    auto found = GlyphBytes().find(utf8.substr(i, length));
    if (found == GlyphBytes().end() && !stand_in) return std::nullopt;
    cp437 += found == GlyphBytes().end() ? *stand_in : static_cast<char>(found->second);
    i += length;
  }
  return cp437;
}

}  // namespace

std::optional<std::string> Utf8ToCp437Text(std::string_view utf8) { return Walk(utf8, std::nullopt); }

std::string Utf8ToCp437Lossy(std::string_view utf8) { return *Walk(utf8, '?'); }

}  // namespace session
}  // namespace vantrell
