#include "console/screen_renderer.h"

#include <array>

#include "console/pc_colors.h"

namespace vantrell::inline console {

namespace {
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kClearAll[] = "\x1b[0m\x1b[H\x1b[2J";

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

// One character below U+10000 as UTF-8.
void AppendUtf8(std::string& out, char16_t code) {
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

// One cell's character for the terminal. Without UTF-8 the bytes go as they
// are, except that control codes would act on the terminal, so they show as
// '?' (00h as a blank).
void AppendGlyph(std::string& out, std::uint8_t c, bool utf8) {
  if (utf8) {
    out += Cp437ToUtf8(c);
  } else if (c == 0) {
    out.push_back(' ');
  } else if (c < 0x20 || c == 0x7F) {
    out.push_back('?');
  } else {
    out.push_back(static_cast<char>(c));
  }
}

// A cursor move to the 1-based position.
void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The SGR sequence of an attribute byte: blink, foreground (bright as 90-97), background.
void AppendSgr(std::string& out, std::uint8_t attr) {
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  if ((attr & 0x80) != 0) out += "5;";
  out.push_back(foreground >= 8 ? '9' : '3');
  out.push_back(static_cast<char>('0' + AnsiColorMap[static_cast<std::size_t>(foreground)]));
  out += ";4";
  out.push_back(static_cast<char>('0' + AnsiColorMap[static_cast<std::size_t>(background)]));
  out.push_back('m');
}
}  // namespace

std::string Cp437ToUtf8(std::uint8_t c) {
  std::string out;
  if (c < 0x20)
    AppendUtf8(out, kLowGlyphs[c]);
  else if (c == 0x7F)
    AppendUtf8(out, kGlyph7F);
  else if (c >= 0x80)
    AppendUtf8(out, kHighGlyphs[c - 0x80u]);
  else
    out.push_back(static_cast<char>(c));
  return out;
}

std::string RenderScreen(const TerminalPicture& shown, const TerminalPicture& wanted, bool utf8) {
  std::string out;
  bool whole = !shown.known;
  if (whole) out += kClearAll;
  int at_row = 0;  // the terminal's cursor; 0: not known
  int at_column = 0;
  int attr = -1;   // the terminal's colour; -1: not known
  bool drawn = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Cell cell = wanted.cells.At(row, column);
      if (!whole && cell == shown.cells.At(row, column)) continue;
      if (!drawn) out += kHideCursor;
      drawn = true;
      if (row != at_row || column != at_column) AppendMove(out, row, column);
      if (cell.attr != attr) AppendSgr(out, cell.attr);
      attr = cell.attr;
      AppendGlyph(out, cell.ch, utf8);
      // After the last column terminals differ in where the cursor is.
      at_row = column < kScreenColumns ? row : 0;
      at_column = column + 1;
    }
  }
  if (drawn || whole || wanted.row != shown.row || wanted.column != shown.column)
    AppendMove(out, wanted.row, wanted.column);
  if (drawn) out += kShowCursor;
  if (wanted.beeps != shown.beeps) out += '\a';
  return out;
}

}  // namespace vantrell::console
