// Code page 437, the character set of the door's screens, display files and
// stored files, and its glyphs in Unicode: one table for everything that
// draws on a UTF-8 terminal (the sysop's screen, a caller's ordinary
// terminal) and for what such a terminal types. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace session {

// The Unicode glyph of a code page 437 character; the control codes 01h-1Fh
// and 7Fh as the symbols the PC showed for them, 00h as a blank.
char32_t Cp437Glyph(std::uint8_t c);
// The UTF-8 form of one code page 437 character's glyph.
std::string Cp437ToUtf8(std::uint8_t c);
// Appends the UTF-8 form of one glyph.
void AppendCp437AsUtf8(std::string& out, std::uint8_t c);
// A code page 437 text as UTF-8, every byte as its glyph (ASCII as it is), so
// no byte of it acts as a control on the terminal or program that reads it.
std::string Cp437ToUtf8Text(std::string_view cp437);
// The code page 437 character 80h-FFh that shows a code point from outside
// ASCII, or that stands for it (Greek beta and mu, the ohm sign); '?' for one
// the code page lacks. The glyphs of the control codes
// are not mapped back: typed, they would act as controls.
std::uint8_t Cp437FromCodePoint(char32_t code);

// What an ordinary terminal types, UTF-8, turned into code page 437 one byte
// at a time. ASCII passes as it is; a character the code page lacks becomes
// '?'; a malformed, overlong or cut sequence yields nothing, so no raw byte
// of it is ever passed on.
class Utf8ToCp437 {
 public:
  // The character that this byte completes, or -1 when it completes none.
  int Feed(std::uint8_t byte);

 private:
  char32_t code_ = 0;      // the code point gathered so far
  char32_t smallest_ = 0;  // below this the sequence was overlong
  int missing_ = 0;        // continuation bytes still to come
};

}  // namespace session
}  // namespace vantrell
