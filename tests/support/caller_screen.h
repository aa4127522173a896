// The caller's terminal as an 80 x 25 grid of characters, for end-to-end
// checks of where the door put its texts: plain bytes, CR, LF, BS, form feed,
// and the ANSI sequences the door sends (cursor position and moves, clear
// screen, clear to end of line; colours are read and dropped). Three kinds of
// terminal: a BBS terminal (code page 437, a form feed and ESC [2J clear and
// home), the sysop's UTF-8 screen, and an ordinary UTF-8 terminal as a
// caller has it (a form feed is a line feed, ESC [2J clears but leaves the
// cursor), which also answers a cursor-position request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

enum class TerminalModel {
  Cp437,       // a BBS terminal
  SysopUtf8,   // every character that is not ASCII takes one cell as '?'
  Utf8Caller,  // UTF-8 decoded back to code page 437 for the cells
};

class CallerScreen {
 public:
  // utf8: the bytes are a UTF-8 terminal's (the sysop's screen), and every
  // character that is not ASCII takes one cell as '?'.
  explicit CallerScreen(bool utf8 = false);
  explicit CallerScreen(TerminalModel model);
  // Carries out the bytes the caller received.
  void Feed(std::string_view bytes);
  // One row (1-based) without its trailing blanks.
  std::string Row(int row) const;
  // The characters from (row, column) on, at most length of them, within the row.
  std::string Text(int row, int column, int length) const;
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const;
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // The answers to cursor-position requests (ESC [6n) not taken yet.
  std::string TakeAnswers();
  // Bytes of a UTF-8 caller's stream that were no valid UTF-8 (each shows
  // as '#'); a door that sends raw code page 437 to such a terminal has some.
  int Malformed() const { return malformed_; }

 private:
  void Put(char c);
  void LineFeed();
  void Clear();
  void Sequence(std::string_view parameters, char final);
  void PutUtf8(unsigned char c);

  std::vector<std::string> rows_;
  int row_ = 1, column_ = 1;
  TerminalModel model_ = TerminalModel::Cp437;
  std::string pending_;  // an escape sequence not yet complete
  std::string answers_;
  char32_t code_ = 0;    // a UTF-8 character being gathered
  int missing_ = 0;      // its continuation bytes still to come
  int malformed_ = 0;
};

// The screen a whole byte stream leaves.
CallerScreen ScreenOf(std::string_view bytes, bool utf8 = false);
CallerScreen ScreenOf(std::string_view bytes, TerminalModel model);

}  // namespace e2e
