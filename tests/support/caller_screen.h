// The caller's terminal as an 80 x 25 grid of characters, for end-to-end
// checks of where the door put its texts: plain bytes, CR, LF, BS, form feed,
// and the ANSI sequences the door sends (cursor position and moves, clear
// screen, clear to end of line; colours are read and dropped).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class CallerScreen {
 public:
  // utf8: the bytes are a UTF-8 terminal's (the sysop's screen), and every
  // character that is not ASCII takes one cell as '?'.
  explicit CallerScreen(bool utf8 = false);
  // Carries out the bytes the caller received.
  void Feed(std::string_view bytes);
  // One row (1-based) without its trailing blanks.
  std::string Row(int row) const;
  // The characters from (row, column) on, at most length of them, within the row.
  std::string Text(int row, int column, int length) const;
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const;

 private:
  void Put(char c);
  void LineFeed();
  void Clear();
  void Sequence(std::string_view parameters, char final);

  std::vector<std::string> rows_;
  int row_ = 1, column_ = 1;
  bool utf8_ = false;
  std::string pending_;  // an escape sequence not yet complete
};

// The screen a whole byte stream leaves.
CallerScreen ScreenOf(std::string_view bytes, bool utf8 = false);

}  // namespace e2e
