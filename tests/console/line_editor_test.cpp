/*
 * Types keys as the caller or the sysop, runs the door's line input or display-mode question to
 * its end, and compares the stored text with the bytes echoed to the caller. The keys must be
 * queued before the read starts, since the read takes them from there. The bytes sent so far are
 * taken out between cases, so each comparison sees one case's echo alone. Terminal type, current
 * colours and status page live in the shared Console and Session, which the tests set before a
 * read or check after it.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

class LineEditorTest : public ConsoleTest {
 protected:
  void SetUp() override {
    Session.MinutesLeft = 60;
    // ASCII mode keeps colour sequences out of the echo, so the expected bytes are text and
    // control characters alone.
    harness.Remote(DisplayMode::Ascii);
  }
};

TEST_F(LineEditorTest, KeysEditTheLineAndEchoToTheCaller) {
  struct Case {
    const char* name;
    std::string typed;
    std::uint16_t max_len;
    std::string result;
    std::string sent;
  };
  // With a limit of 2, "abc" stores "ab" and rings for the c; a backspace then removes the b, not
  // the refused c, so a following z gives "az". Literals are split where a letter after a hex
  // escape would be read as another hex digit, as in "\xff" "a". The NUL case passes its length
  // because a plain literal would end at the NUL.
  const Case cases[] = {
      {"plain line", "abc\r", 10, "abc", "abc\r\n"},
      {"only CR", "\r", 10, "", "\r\n"},
      {"rub out with BS, Ctrl-P and DEL", "abcd\x08\x10\x7f" "x\r", 10, "ax", "abcd\b \b\b \b\b \bx\r\n"},
      {"BS on an empty field sends nothing", "\x08\r", 10, "", "\r\n"},
      {"bell at the limit, buffer kept", "abc\r", 2, "ab", "ab\x07\r\n"},
      {"BS after the bell works", "abc\x08z\r", 2, "az", "ab\x07\b \bz\r\n"},
      {"a limit of 0 rings at once", "a\r", 0, "", "\x07\r\n"},
      {"ignored keys", "\x01\x06\t\x0e\x0f\x11\x1b\x1c\x80\xff" "a\r", 10, "a", "a\r\n"},
      {"BEL, LF, FF and the top of ASCII are typed", "\x07\n\x0c~\r", 10, "\x07\n\x0c~", "\x07\n\x0c~\r\n"},
      {"NUL does nothing", std::string("a\0b\r", 4), 10, "ab", "ab\r\n"},
      {"arrow, function and editing keys are no text", "ab\x1b[D\x1bOP\x1b[15~\x1b[1;5Cc\r", 10, "abc", "abc\r\n"},
      {"a BBS terminal's accented letters stay ignored", "M\x81nchen\r", 10, "Mnchen", "Mnchen\r\n"},
  };
  for (const Case& c : cases) {
    harness.TakeSent();
    harness.CallerTypes(c.typed);
    // The old text must be replaced, not extended: a lone CR has to leave an empty result.
    Text result = "old";
    DoorReadLine(result, c.max_len);
    EXPECT_EQ(result.str(), c.result) << c.name;
    EXPECT_EQ(harness.TakeSent(), c.sent) << c.name;
  }
}

// A UTF-8 terminal's typing is code page 437 in the field and UTF-8 in the echo.
TEST_F(LineEditorTest, AUtf8CallerTypesTheCodePagesLetters) {
  struct Case {
    const char* name;
    std::string typed;
    std::string result;
    std::string sent;
  };
  // Typed beta (CE B2) is stored as E1h, the code it shares with sharp s, so the echo comes back
  // as C3 9F. The stored byte decides the echo, not the typed one.
  const Case cases[] = {
      {"accented letters", "M\xC3\xBCnchen \xC3\xA9t\xC3\xA9\r", "M\x81nchen \x82t\x82",
       "M\xC3\xBCnchen \xC3\xA9t\xC3\xA9\r\n"},
      {"rubbing out a letter takes one column", "\xC3\xB1\x08n\r", "n", "\xC3\xB1\b \bn\r\n"},
      {"what the code page lacks is a question mark", "\xE2\x82\xAC" "5\r", "?5", "?5\r\n"},
      {"broken UTF-8 is dropped", "a\xC3\xFF\x81" "b\r", "ab", "ab\r\n"},
      {"box drawing, Greek and symbols from A6h up", "\xE2\x95\x90\xC3\x9F\xC2\xBD\xCE\xB1\xCE\xB2x\r",
       "\xCD\xE1\xAB\xE0\xE1x", "\xE2\x95\x90\xC3\x9F\xC2\xBD\xCE\xB1\xC3\x9Fx\r\n"},
  };
  Console.Terminal = CallerTerminal::Utf8;
  for (const Case& c : cases) {
    harness.TakeSent();
    harness.CallerTypes(c.typed);
    Text result;
    DoorReadLine(result, 20);
    EXPECT_EQ(result.str(), c.result) << c.name;
    EXPECT_EQ(harness.TakeSent(), c.sent) << c.name;
  }
}

TEST_F(LineEditorTest, EchoInColorCarriesTheCurrentColour) {
  harness.Remote(DisplayMode::Color);
  Console.CurrentBackground = 1;
  Console.CurrentForeground = 14;
  harness.CallerTypes("a\r");
  Text result;
  DoorReadLine(result, 5);
  // Foreground 14 is 8 + 6: the 8 becomes bold (1) and the 6 becomes 33. Background 1 becomes 44,
  // because ANSI numbers red and blue the other way round.
  EXPECT_EQ(harness.TakeSent(), "\x1b[0;1;33;44ma\r\n");
}

TEST_F(LineEditorTest, F3DuringTheInputChangesThePageAndLeavesTheInput) {
  // ESC O R is F3. It arrives between b and c and must leave no trace in the text or the echo.
  harness.SysopTypes("ab\x1bORcd\r");
  BoundedText<20> result;
  DoorReadLine(result, 20);
  EXPECT_EQ(result, "abcd");
  EXPECT_EQ(Console.StatusPage, 3);
  EXPECT_TRUE(Session.StatusLineOn);
  EXPECT_EQ(harness.TakeSent(), "abcd\r\n");
}

TEST_F(LineEditorTest, AskDisplayModeAsksInPlainTextAndTakesEitherCase) {
  harness.Remote(DisplayMode::Color);  // what the drop file said; the question overrides it
  // x and q are no choices and are passed over without an echo; c is accepted and echoed as a
  // capital.
  harness.CallerTypes("xqc");
  EXPECT_EQ(AskDisplayMode(), 'C');
  EXPECT_EQ(Session.DisplayMode, DisplayMode::Color);
  EXPECT_EQ(harness.TakeSent(),
            "\r\n"
            "Please select one of the following display choices: \r\n"
            "\r\n"
            "A> ASCII characters only - no colors or graphics\r\n"
            "C> Color graphics - colors and graphics\r\n"
            "M> Mono graphics - graphics but no colors\r\n"
            "\r\n"
            "Select: C\r\n");

  const std::pair<char, DisplayMode> answers[] = {{'a', DisplayMode::Ascii}, {'M', DisplayMode::Mono}};
  for (const auto& [key, mode] : answers) {
    harness.CallerTypes(std::string(1, key));
    EXPECT_EQ(AskDisplayMode(), key == 'a' ? 'A' : 'M');
    EXPECT_EQ(Session.DisplayMode, mode);
  }
}

}  // namespace
