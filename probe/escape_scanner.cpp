#include "probe/escape_scanner.h"

namespace vantrell {
inline namespace probe {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A control sequence with more parameter bytes than this is not one a
// terminal would act on.
constexpr std::size_t kMostParameterBytes = 16;

}  // namespace

EscapeScanner::Byte EscapeScanner::Take(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      if (byte != kEsc) return Byte::Plain;
      state_ = State::Escape;
      return Byte::Inside;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Control;
        parameters_.clear();
      } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::String;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state_ = State::Intermediate;
      } else if (byte != kEsc) {
        state_ = State::Ground;
      }
      return Byte::Inside;
    case State::Intermediate:  // ESC ( B and its kin: intermediates, then one final byte
      if (byte < 0x20 || byte > 0x2F) state_ = byte == kEsc ? State::Escape : State::Ground;
      return Byte::Inside;
    case State::Control:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        final_ = byte;
        return Byte::Control;
      }
      if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_.size() < kMostParameterBytes) parameters_ += static_cast<char>(byte);
        else parameters_ = "!";
      } else {
        state_ = byte == kEsc ? State::Escape : State::Ground;  // a broken sequence ends here
      }
      return Byte::Inside;
    case State::String:
      if (byte == 0x07) state_ = State::Ground;
      else if (byte == kEsc) state_ = State::StringEscape;
      return Byte::Inside;
    case State::StringEscape:
      state_ = byte == '\\' ? State::Ground : (byte == kEsc ? State::StringEscape : State::String);
      return Byte::Inside;
  }
  return Byte::Inside;
}

}  // namespace probe
}  // namespace vantrell
