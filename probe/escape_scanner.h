// A terminal byte stream split as an ANSI terminal splits it: bytes it
// shows or acts on alone, and the escape sequences around them (control
// sequences ESC [ ... final, strings ESC ] / P / _ / ^ / X ... ended by BEL
// or ESC \, character-set designations ESC ( B, and two-byte escapes). Both
// the cursor the probe answers with and the greeting it keeps read through
// this one scanner. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace probe {

class EscapeScanner {
 public:
  enum class Byte {
    Plain,    // outside any sequence: a character or a control of its own
    Inside,   // part of a sequence that acts on nothing here
    Control,  // the final byte of a control sequence: see Final() and Parameters()
  };
  Byte Take(std::uint8_t byte);
  // The final byte and the parameter bytes of the control sequence that the
  // last Take ended; parameters longer than a terminal would act on read as
  // "!", which matches no request.
  std::uint8_t Final() const { return final_; }
  std::string_view Parameters() const { return parameters_; }

 private:
  enum class State : std::uint8_t { Ground, Escape, Intermediate, Control, String, StringEscape };
  State state_ = State::Ground;
  std::string parameters_;  // bounded
  std::uint8_t final_ = 0;
};

}  // namespace probe
}  // namespace vantrell
