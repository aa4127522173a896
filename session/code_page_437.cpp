#include "session/code_page_437.h"

#include <array>

namespace vantrell {
inline namespace session {

namespace {

// Glyphs of the control codes 00h-1Fh; 00h shows as a blank.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char16_t kGlyph7F = 0x2302;

// Glyphs of 80h-FFh.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters a UTF-8 terminal types for a code page 437 character whose glyph
// above has another code point: E1h is the PC's beta as well as its sharp s,
// E6h its Greek mu as well as the micro sign, and EAh its omega, which some
// keyboards type as the ohm sign.
struct GlyphAlias {
  char32_t code;
  std::uint8_t cp437;
};
constexpr GlyphAlias kGlyphAliases[] = {
    {0x03B2, 0xE1},  // Greek small beta
    {0x03BC, 0xE6},  // Greek small mu
    {0x2126, 0xEA},  // ohm sign
};

constexpr std::uint8_t kUnknown = '?';
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// A lead byte: how many continuation bytes follow and the smallest code
// point its length may carry (below it the form is overlong).
struct LeadByte {
  std::uint8_t first;
  std::uint8_t last;
  int continuations;
  char32_t smallest;
};

// C0, C1 and F5h-FFh lead nothing: they would be overlong or beyond Unicode.
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 1, 0x80},
    {0xE0, 0xEF, 2, 0x800},
    {0xF0, 0xF4, 3, 0x10000},
};

constexpr bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t Cp437Glyph(std::uint8_t c) {
  if (c < 0x20) return kLowGlyphs[c];
  if (c == 0x7F) return kGlyph7F;
  if (c >= 0x80) return kHighGlyphs[c - 0x80u];
  return c;
}

void AppendCp437AsUtf8(std::string& out, std::uint8_t c) {
  char32_t code = Cp437Glyph(c);
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::uint8_t c) {
  std::string out;
  AppendCp437AsUtf8(out, c);
  return out;
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  for (char c : cp437) AppendCp437AsUtf8(utf8, static_cast<std::uint8_t>(c));
  return utf8;
}

std::uint8_t Cp437FromCodePoint(char32_t code) {
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i)
    if (kHighGlyphs[i] == code) return static_cast<std::uint8_t>(0x80 + i);
  for (const GlyphAlias& alias : kGlyphAliases)
    if (alias.code == code) return alias.cp437;
  return kUnknown;
}

int Utf8ToCp437::Feed(std::uint8_t byte) {
  if (missing_ > 0) {
    if (IsContinuation(byte)) {
      code_ = (code_ << 6) | (byte & 0x3Fu);
      if (--missing_ > 0) return -1;
      bool valid = code_ >= smallest_ && code_ <= kLastCodePoint &&
                   (code_ < kFirstSurrogate || code_ > kLastSurrogate);
      return valid ? Cp437FromCodePoint(code_) : -1;
    }
    // Cut short: what was gathered is dropped and the byte starts afresh.
    missing_ = 0;
  }
  if (byte < 0x80) return byte;
  for (const LeadByte& lead : kLeadBytes) {
    if (byte < lead.first || byte > lead.last) continue;
    missing_ = lead.continuations;
    smallest_ = lead.smallest;
    code_ = byte & (0x3Fu >> lead.continuations);
    return -1;
  }
  return -1;  // a stray continuation byte or one that leads nothing
}

}  // namespace session
}  // namespace vantrell
