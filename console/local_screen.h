// The sysop's local 80 x 25 screen: a cell buffer (code page 437 character and
// attribute), a cursor and a current colour. Only the console's routines change
// the process-wide screen (console/local_screen_internal.h reaches it inside
// the console); the rest of the door uses the functions at the end of this
// header. screen_front_end.h draws it on the local terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace console {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // low 4 bits foreground, 3 bits background, top bit blink
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The attribute byte of a foreground and a background (foreground + 16 x background).
constexpr std::uint8_t MakeAttr(int foreground, int background) {
  return static_cast<std::uint8_t>(foreground + 16 * background);
}

class ScreenBuffer {
 public:
  // Rows and columns are 1-based; positions outside read as a blank cell and
  // writes there are dropped.
  Cell At(int row, int column) const;
  void Set(int row, int column, Cell cell);
  // Every cell becomes this one.
  void Fill(Cell cell);
  // Moves rows 2-25 up one and blanks row 25 in the attribute given.
  void ScrollUp(std::uint8_t attr);
  // The characters of one row (80 bytes, code page 437).
  std::string RowText(int row) const;
  // The attribute runs of one row, as the dump shows them ("1-40:07 41-80:1E").
  std::string AttributeRuns(int row) const;
  // All rows, one per line, numbered, control characters shown as '.'; with
  // attributes each row is followed by a line of its attribute runs
  // ("1-40:07 41-80:1E").
  std::string Dump(bool with_attributes = false) const;
  friend bool operator==(const ScreenBuffer&, const ScreenBuffer&) = default;

  // Direct access: cells as screen memory, row after row; a text that runs
  // past column 80 continues in column 1 of the next row, past row 25 it is
  // dropped.
  void WriteCells(int column, int row, std::uint8_t attr, std::string_view text);
  void WriteCharacters(int column, int row, std::string_view text);

 private:
  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
};

class LocalScreen {
 public:
  ScreenBuffer& Cells() { return cells_; }
  const ScreenBuffer& Cells() const { return cells_; }
  int Row() const { return row_; }        // 1-based
  int Column() const { return column_; }  // 1-based
  // Outside columns 1-80 or rows 1-25 the move is ignored.
  void MoveTo(int row, int column);
  std::uint8_t Attr() const { return attr_; }
  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  // A foreground of 16 or more means blink.
  void SetColors(int foreground, int background);
  // One character at the cursor: CR, LF (scrolls the whole screen at the
  // bottom), BS and BEL act; everything else is a glyph. Writing in column
  // 80 moves the cursor to column 1 of the next row.
  void Put(std::uint8_t c);
  void ClearScreen();   // whole screen in the current colour, cursor to 1,1
  void ClearToEndOfLine();
  void Beep() { ++beeps_; }
  int Beeps() const { return beeps_; }
  void Reset();
  friend bool operator==(const LocalScreen&, const LocalScreen&) = default;

 private:
  void LineFeed();

  ScreenBuffer cells_;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attr_ = 0x07;
  int beeps_ = 0;
};

// Direct screen access on the local screen; columns and rows 1-based.
void FastWrite(int column, int row, std::uint8_t attr, std::string_view text);
void FastWriteText(int column, int row, std::string_view text);
void FillArea(int left, int top, int right, int bottom, int foreground, int background);
void CopyArea(int left, int top, int right, int bottom, int target_left, int target_top);
void ScrollAreaUp(int left, int top, int right, int bottom);
// Last failed screen operation (9), 0 after success.
extern std::uint8_t WinError;
constexpr std::uint8_t kWinErrorNoMemory = 9;  // "Insufficient memory for Screen Copy/Move"

// Characters on the sysop's screen alone, at its cursor, never sent to the
// port; CR, LF, BS and BEL act as in Put.
void LocalScreenWrite(std::string_view text);
// The row (1-based) of the local cursor; it mirrors the caller's.
int LocalCursorRow();
// The local screen's current colour; a foreground of 16 or more means blink.
void SetLocalColors(int foreground, int background);

}  // namespace console
}  // namespace vantrell
