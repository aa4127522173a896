/*
 * Keeps the local screen in memory as a grid of cells, each a character and its attribute. Text
 * reaches the one shared screen, returned by Local, in two ways. LocalScreenWrite sends bytes
 * through Put, which obeys control characters, advances the cursor, wraps and scrolls; the
 * FastWrite and area functions change cells at given positions and leave the cursor alone.
 * RowText, AttributeRuns and Dump turn the cells back into text.
 */
#include "console/local_screen.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "console/local_screen_internal.h"

namespace vantrell {
inline namespace console {

// CopyArea clears this on entry, so after a copy or ScrollAreaUp it tells of that call alone.
std::uint8_t WinError = 0;

namespace {
constexpr int kCellCount = kScreenRows * kScreenColumns;
constexpr std::uint8_t kBlank = ' ';

// The 1-based position lies on the screen.
bool Inside(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

// The cell number of a position on the screen.
std::size_t IndexOf(int row, int column) {
  // The position must have passed Inside, since the result indexes cells_ directly.
  return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
}

// The linear cell number of (column, row) as in screen memory; may lie outside.
long LinearCell(int column, int row) {
  return static_cast<long>(row - 1) * kScreenColumns + (column - 1);
}

}  // namespace

Cell ScreenBuffer::At(int row, int column) const {
  if (!Inside(row, column)) return Cell{};
  return cells_[IndexOf(row, column)];
}

void ScreenBuffer::Set(int row, int column, Cell cell) {
  if (!Inside(row, column)) return;
  cells_[IndexOf(row, column)] = cell;
}

void ScreenBuffer::Fill(Cell cell) { cells_.fill(cell); }

void ScreenBuffer::ScrollUp(std::uint8_t attr) {
  // Going upwards through the cells reads each one before it is overwritten; the top row is lost.
  for (std::size_t i = 0; i + kScreenColumns < cells_.size(); ++i) cells_[i] = cells_[i + kScreenColumns];
  for (int column = 1; column <= kScreenColumns; ++column) Set(kScreenRows, column, Cell{kBlank, attr});
}

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text.push_back(static_cast<char>(At(row, column).ch));
  return text;
}

std::string ScreenBuffer::AttributeRuns(int row) const {
  std::string runs;
  int start = 1;
  // Runs one column past the edge so that the last run is written too. Columns 1-10 in 07 and the
  // rest in 1F give "1-10:07", then a run starting at 11.
  for (int column = 2; column <= kScreenColumns + 1; ++column) {
    if (column <= kScreenColumns && At(row, column).attr == At(row, start).attr) continue;
    char run[24];
    std::snprintf(run, sizeof run, "%s%d-%d:%02X", runs.empty() ? "" : " ", start, column - 1,
                  At(row, start).attr);
    runs += run;
    start = column;
  }
  return runs;
}

std::string ScreenBuffer::Dump(bool with_attributes) const {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d|", row);
    std::string line = RowText(row);
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
    text += number + line + "|\n";
    if (with_attributes) text += "  |" + AttributeRuns(row) + "\n";
  }
  return text;
}

void ScreenBuffer::WriteCells(int column, int row, std::uint8_t attr, std::string_view text) {
  // Cells count on across row ends, so text past the last column continues on the next row.
  // Characters off the screen are skipped but still counted: from row 1, column 0 the first is
  // dropped and the second lands in column 1.
  long cell = LinearCell(column, row);
  for (char c : text) {
    if (cell >= 0 && cell < kCellCount) cells_[static_cast<std::size_t>(cell)] = Cell{static_cast<std::uint8_t>(c), attr};
    ++cell;
  }
}

void ScreenBuffer::WriteCharacters(int column, int row, std::string_view text) {
  long cell = LinearCell(column, row);
  for (char c : text) {
    // Only the character changes; the cell keeps its colours.
    if (cell >= 0 && cell < kCellCount) cells_[static_cast<std::size_t>(cell)].ch = static_cast<std::uint8_t>(c);
    ++cell;
  }
}

void LocalScreen::MoveTo(int row, int column) {
  if (!Inside(row, column)) return;
  row_ = row;
  column_ = column;
}

void LocalScreen::SetColors(int foreground, int background) {
  // Foregrounds from 16 up mean blink: 30 on background 1 gives 80h, 0Eh and 10h, together 9Eh.
  std::uint8_t blink = foreground >= 16 ? 0x80 : 0;
  attr_ = static_cast<std::uint8_t>(blink | (foreground & 0x0F) | ((background & 0x07) << 4));
}

void LocalScreen::LineFeed() {
  if (row_ < kScreenRows)
    ++row_;
  else
    cells_.ScrollUp(attr_);
}

void LocalScreen::Put(std::uint8_t c) {
  switch (c) {
    case '\r':
      column_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      // Moves without erasing, and stops at column 1.
      if (column_ > 1) --column_;
      return;
    case '\a':
      Beep();
      return;
    default:
      cells_.Set(row_, column_, Cell{c, attr_});
      // The wrap comes at once, not with the next character, so filling the bottom right cell
      // scrolls the screen.
      if (column_ < kScreenColumns) {
        ++column_;
      } else {
        column_ = 1;
        LineFeed();
      }
  }
}

void LocalScreen::ClearScreen() {
  cells_.Fill(Cell{kBlank, attr_});
  row_ = column_ = 1;
}

void LocalScreen::ClearToEndOfLine() {
  for (int column = column_; column <= kScreenColumns; ++column) cells_.Set(row_, column, Cell{kBlank, attr_});
}

// Assigns in place, so references obtained from Local stay valid.
void LocalScreen::Reset() { *this = LocalScreen{}; }

LocalScreen& Local() {
  static LocalScreen screen;
  return screen;
}

void FastWrite(int column, int row, std::uint8_t attr, std::string_view text) {
  Local().Cells().WriteCells(column, row, attr, text);
}

void FastWriteText(int column, int row, std::string_view text) { Local().Cells().WriteCharacters(column, row, text); }

void FillArea(int left, int top, int right, int bottom, int foreground, int background) {
  // Set drops cells off the screen anyway; the limit just spares the loop needless columns.
  if (right > kScreenColumns) right = kScreenColumns;
  Cell blank{kBlank, MakeAttr(foreground, background)};
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) Local().Cells().Set(row, column, blank);
}

// A rectangle of negative width or height stands for a buffer size no memory
// can hold, so it is the one copy that fails; cells outside the screen read as
// blanks.
void CopyArea(int left, int top, int right, int bottom, int target_left, int target_top) {
  WinError = 0;
  // A width or height of exactly zero passes and copies nothing.
  if (right - left + 1 < 0 || bottom - top + 1 < 0) {
    WinError = kWinErrorNoMemory;
    return;
  }
  ScreenBuffer& cells = Local().Cells();
  // The whole rectangle is read before any cell is written, so source and target may overlap.
  std::vector<Cell> buffer;
  buffer.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) buffer.push_back(cells.At(row, column));
  std::size_t next = 0;
  for (int row = 0; row <= bottom - top; ++row)
    for (int column = 0; column <= right - left; ++column) cells.Set(target_top + row, target_left + column, buffer[next++]);
}

void ScrollAreaUp(int left, int top, int right, int bottom) {
  // An area of one row makes this an empty copy, leaving just the blanking below.
  CopyArea(left, top + 1, right, bottom, left, top);
  // The freed row keeps its attributes. Without the test a negative width would become a huge
  // string length.
  if (right >= left) FastWriteText(left, bottom, std::string(static_cast<std::size_t>(right - left + 1), ' '));
}

void LocalScreenWrite(std::string_view text) {
  for (char c : text) Local().Put(static_cast<std::uint8_t>(c));
}

int LocalCursorRow() { return Local().Row(); }

void SetLocalColors(int foreground, int background) { Local().SetColors(foreground, background); }

}  // namespace console
}  // namespace vantrell
