// A terminal that rebuilds the local screen's cells and attributes from what
// the renderer drew (cursor positioning, the renderer's SGR, clear screen,
// code page 437 as UTF-8), so a viewer's picture compares whole with the
// local screen buffer.
#pragma once

#include <string>
#include <string_view>

#include "console/local_screen.h"

namespace vantrell {
inline namespace test_support {

class ViewerScreen {
 public:
  // Carries out the bytes, which may be cut anywhere.
  void Feed(std::string_view bytes);
  const ScreenBuffer& Cells() const { return cells_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  int Bells() const { return bells_; }

 private:
  void Sequence(std::string_view parameters, char final);
  void Put(std::uint8_t c);

  ScreenBuffer cells_;
  int row_ = 1, column_ = 1;
  std::uint8_t attr_ = 0x07;
  int bells_ = 0;
  std::string pending_;  // an escape sequence or a UTF-8 character not yet complete
};

}  // namespace test_support
}  // namespace vantrell
