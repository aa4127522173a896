#include "console/screen_renderer.h"

#include "console/pc_colors.h"
#include "session/code_page_437.h"

namespace vantrell {
inline namespace console {

namespace {
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kClearAll[] = "\x1b[0m\x1b[H\x1b[2J";

// One cell's character for the terminal. Without UTF-8 the bytes go as they
// are, except that control codes would act on the terminal, so they show as
// '?' (00h as a blank).
void AppendGlyph(std::string& out, std::uint8_t c, bool utf8) {
  if (utf8) {
    AppendCp437AsUtf8(out, c);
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

}  // namespace console
}  // namespace vantrell
