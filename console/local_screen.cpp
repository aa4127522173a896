// STUB: the cell buffer and renderer arrive with the foundation's console work.
#include "console/local_screen.h"

std::uint8_t WinError = 0;

Cell ScreenBuffer::At(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return Cell{};
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
}
void ScreenBuffer::Set(int row, int column, Cell cell) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = cell;
}
std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  return text;
}
std::string ScreenBuffer::Dump(bool) const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += RowText(r) + "\n";
  return text;
}
void LocalScreen::MoveTo(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  row_ = row;
  column_ = column;
}
void LocalScreen::SetColors(int, int) {}
void LocalScreen::Put(std::uint8_t c) {
  if (c == '\r') { column_ = 1; return; }
  if (c == '\n') { if (row_ < kScreenRows) ++row_; return; }
  cells_.Set(row_, column_, Cell{c, attr_});
  if (column_ < kScreenColumns) ++column_;
}
void LocalScreen::ClearScreen() { cells_ = ScreenBuffer{}; row_ = column_ = 1; }
void LocalScreen::ClearToEndOfLine() {}
void LocalScreen::Reset() { *this = LocalScreen{}; }

LocalScreen& Local() {
  static LocalScreen screen;
  return screen;
}
void FastWrite(int, int, std::uint8_t, std::string_view) {}
void FastWriteText(int, int, std::string_view) {}
void FillArea(int, int, int, int, int, int) {}
void CopyArea(int, int, int, int, int, int) {}
void ScrollAreaUp(int, int, int, int) {}
void DrawLocalScreen() {}
