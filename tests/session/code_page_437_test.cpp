// Code page 437 and UTF-8: what an ordinary terminal types becomes the code
// page's character, and every glyph the door sends comes back as its byte.
#include "session/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrell;

namespace {

// Feeds the bytes one at a time and gathers what they complete.
std::string Decode(std::string_view bytes) {
  Utf8ToCp437 decoder;
  std::string out;
  for (char c : bytes) {
    int character = decoder.Feed(static_cast<std::uint8_t>(c));
    if (character >= 0) out.push_back(static_cast<char>(character));
  }
  return out;
}

TEST(Utf8ToCp437, TypedCharactersBecomeTheCodePagesOwn) {
  struct Case {
    const char* name;
    std::string typed;
    std::string cp437;
  };
  const Case cases[] = {
      {"ASCII and controls pass", "Ab 1\r\x1b\x7f", "Ab 1\r\x1b\x7f"},
      {"accented letters", "M\xC3\xBCnchen \xC3\x89t\xC3\xA9", "M\x81nchen \x90t\x82"},
      {"box drawing and a Greek letter", "\xE2\x95\x94\xE2\x95\x90\xCF\x80", "\xC9\xCD\xE3"},
      {"no-break space is FFh", "\xC2\xA0", "\xFF"},
      {"a character the code page lacks", "\xE2\x82\xAC\xC5\x93", "??"},
      {"outside the basic plane", "a\xF0\x9F\x98\x80z", "a?z"},
      {"a control code's glyph is no control", "\xE2\x86\x90\xE2\x98\xBA\xE2\x8C\x82", "???"},
      {"C1 controls are no characters", "\xC2\x80\xC2\x9F", "??"},
      {"a cut sequence is dropped, the next byte kept", "\xC3" "A\xE2\x95" "B", "AB"},
      {"a stray continuation byte", "\x80\xBF" "c", "c"},
      {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF" "d", "d"},
      {"surrogates and beyond Unicode", "\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF" "e", "e"},
      {"raw code page 437 bytes are no UTF-8", "\x81\xC9\xCD\xCD", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.typed), c.cp437) << c.name;
}

TEST(Utf8ToCp437, EveryGlyphOfTheUpperHalfComesBackAsItsByte) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    std::string glyph = Cp437ToUtf8(static_cast<std::uint8_t>(c));
    EXPECT_EQ(Decode(glyph), std::string(1, static_cast<char>(c))) << std::hex << c;
  }
}

}  // namespace
