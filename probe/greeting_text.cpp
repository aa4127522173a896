/*
 * Turns the raw bytes a board sent into plain UTF-8 text, cuts that text into short lines, and
 * fingerprints the raw bytes. SafeGreetingText strips escape sequences and controls first and only
 * then settles on one encoding for everything left. GreetingLines relies on that output: it splits
 * at LF alone and counts characters by their UTF-8 lead bytes. GreetingHash stands apart and works
 * on the data exactly as given.
 */
#include "probe/greeting_text.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <optional>

#include "probe/escape_scanner.h"
#include "session/code_page_437.h"

namespace vantrell {
inline namespace probe {

namespace {

// The bytes with every escape sequence and control character taken out; a
// line end of any kind becomes one LF, a tab a blank.
std::string WithoutControls(std::string_view data) {
  // One scanner serves the whole loop, because a sequence spans several bytes and its state must
  // carry over from one to the next.
  EscapeScanner scanner;
  std::string kept;
  for (char c : data) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (scanner.Take(byte) != EscapeScanner::Byte::Plain) continue;
    // CR, LF and FF each add an LF of their own, so a CR LF pair leaves two; GreetingLines drops
    // the empty line between them. Bytes from 0x80 up are kept, as their meaning depends on the
    // encoding, which is settled later.
    if (byte == '\r' || byte == '\n' || byte == '\f') kept += '\n';
    else if (byte == '\t') kept += ' ';
    else if (byte >= 0x20 && byte != 0x7F) kept += c;
  }
  return kept;
}

// The code points of a strict UTF-8 text (no overlong form, no surrogate, no
// cut sequence); nothing when it is not one.
std::optional<std::u32string> Utf8CodePoints(std::string_view text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
    // C2 BD that gives 2, and the loop makes it 2 << 6 | 0x3D = 0xBD, which is ½.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: a smaller code had a shorter form. C0 80 decodes to 0, below 0x80, and is
    // refused.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    points += code;
    i += length;
  }
  return points;
}

// Characters that act on a terminal or hide text without showing: the C1
// controls, the invisible and direction-changing format characters.
bool ActsWithoutShowing(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// The choice of encoding is all or nothing: a single byte that breaks UTF-8 makes the whole text
// read as code page 437. Invisible characters are filtered on the UTF-8 path alone, since bytes
// 0x80 to 0x9F are printable in code page 437.
std::string SafeGreetingText(std::string_view data) {
  const std::string bytes = WithoutControls(data);
  std::string text;
  if (std::optional<std::u32string> points = Utf8CodePoints(bytes)) {
    for (char32_t code : *points)
      if (!ActsWithoutShowing(code)) AppendUtf8(text, code);
  } else {
    for (char c : bytes) {
      if (c == '\n') text += c;
      else AppendCp437AsUtf8(text, static_cast<std::uint8_t>(c));
    }
  }
  return text;
}

std::vector<std::string> GreetingLines(std::string_view safe_text, std::size_t most_lines, std::size_t width) {
  std::vector<std::string> lines;
  while (!safe_text.empty() && lines.size() < most_lines) {
    std::size_t end = safe_text.find('\n');
    std::string_view line = safe_text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last line would be read again.
    safe_text.remove_prefix(end == std::string_view::npos ? safe_text.size() : end + 1);
    std::string kept;
    std::size_t characters = 0;
    bool blank_pending = false;
    for (char c : line) {
      if (c == ' ') {
        // A blank is only noted here and written before the next visible character, so leading and
        // trailing blanks vanish and runs shrink to one.
        blank_pending = !kept.empty();
        continue;
      }
      const bool starts_character = (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
      // A pending blank takes a column too. With width 5, "ab  cd ef" gives "ab cd": the e would
      // need 5 + 2 columns. The rest of the line is dropped, not wrapped, and the cut falls
      // between whole characters.
      if (starts_character && characters + (blank_pending ? 2 : 1) > width) break;
      if (blank_pending) {
        kept += ' ';
        ++characters;
        blank_pending = false;
      }
      if (starts_character) ++characters;
      kept += c;
    }
    if (!kept.empty()) lines.push_back(std::move(kept));
  }
  return lines;
}

std::string GreetingHash(std::string_view data) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    // High half first: 0xAF becomes "af", and the digest 64 characters.
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace probe
}  // namespace vantrell
