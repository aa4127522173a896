// The caller's terminal kind: what a UTF-8 terminal is sent, and the probe
// that tells the two kinds apart against models of each.
#include "console/caller_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "console/comm_port.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "tests/support/caller_screen.h"
#include "tests/support/kit_fixture.h"

using namespace vantrell;

namespace {

TEST(ForUtf8Terminal, GlyphsForCharactersControlsKept) {
  struct Case {
    const char* name;
    std::string cp437;
    bool escapes;
    std::string sent;
  };
  // The explicit length 6 keeps the closing NUL in the string. Without the escapes flag a form
  // feed stays as it is, while the \xC4 after it is still translated.
  const Case cases[] = {
      {"ASCII as it is", "Name: ~", true, "Name: ~"},
      {"frame and shade", "\xC9\xCD\xBB\xB0\xDB", true, "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x96\x91\xE2\x96\x88"},
      {"letters", "M\x81nchen", true, "M\xC3\xBCnchen"},
      {"controls a terminal acts on", std::string("\r\n\b\a\t\0", 6), true, std::string("\r\n\b\a\t\0", 6)},
      {"escape sequences pass", "\x1b[0;1;37;40m\x1b[5;10H", true, "\x1b[0;1;37;40m\x1b[5;10H"},
      {"control codes drawn as characters", "\x10\x11\x1e\x7f", true,
       "\xE2\x96\xBA\xE2\x97\x84\xE2\x96\xB2\xE2\x8C\x82"},
      {"a form feed clears and homes", "\x0c", true, "\x1b[2J\x1b[H"},
      {"without escapes it stays a form feed", "\x0c\xC4", false, "\x0c\xE2\x94\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForUtf8Terminal(c.cp437, c.escapes), c.sent) << c.name;
}

TEST(ReadProbeAnswer, TheAnswerIsTakenOutTheRestIsTyped) {
  struct Case {
    const char* name;
    std::string received;
    int column;
    std::string typed;
  };
  // An answer is a cursor report, ESC [ row ; column R. In the second case the column is 3 and the
  // keys on both sides close up to "abc". Column 0 means no whole report was found; one cut off at
  // the end is dropped, while a sequence that cannot be a report stays among the keys.
  const Case cases[] = {
      {"the answer alone", "\x1b[12;2R", 2, ""},
      {"keys around it", "ab\x1b[1;3Rc", 3, "abc"},
      {"a second answer is no key either", "\x1b[1;2R\x1b[1;2R", 2, ""},
      {"a cut answer at the end", "x\x1b[1;", 0, "x"},
      {"a lone ESC at the end may begin one", "\x1b", 0, ""},
      {"an arrow key is no answer", "\x1b[Dy\x1b[3;2R", 2, "\x1b[Dy"},
      {"too many digits are no answer", "\x1b[1;1234R", 0, "\x1b[1;1234R"},
      {"no answer", "q", 0, "q"},
  };
  for (const Case& c : cases) {
    ProbeAnswer answer = ReadProbeAnswer(c.received);
    EXPECT_EQ(answer.column, c.column) << c.name;
    EXPECT_EQ(answer.typed, c.typed) << c.name;
  }
}

class TerminalProbeTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // With debugging on and node 01, the probe's verdict goes to DEBUG01.MXD, which DebugLines
    // reads.
    Session.DebugOn = true;
    Session.NodeText = "01";
    Session.MinutesLeft = 60;
    harness.Remote(DisplayMode::Color);
  }
  // The caller's line ends in a terminal of the model given; answers on or off.
  void CallerOn(e2e::TerminalModel model, bool answers, std::string typed = "") {
    screen = e2e::CallerScreen(model);
    // Fed straight to the model, so it does not count as sent by the door. The tests expect row 3
    // to be blank again after the probe.
    screen.Feed("\x1b[3;1H");  // somewhere on the screen, as the BBS left it
    // The callback runs after CallerOn has returned, so answers and typed are captured by value.
    // The model draws what the door sends, and its report goes into the input behind the typed
    // keys; with answers off the report is taken and dropped.
    harness.connection().on_send = [this, answers, typed](std::string_view bytes) {
      screen.Feed(bytes);
      std::string answer = screen.TakeAnswers();
      if (answers && !answer.empty()) harness.connection().input += typed + answer;
    };
  }
  std::string DebugLines() { return ReadFile("DEBUG01.MXD"); }
  e2e::CallerScreen screen;
};

// The probe's output moves the cursor one column on a UTF-8 terminal and two on a code page 437
// one, and that distance decides the kind.
TEST_F(TerminalProbeTest, AUtf8TerminalMovesOneColumn) {
  CallerOn(e2e::TerminalModel::Utf8Caller, true);
  ChooseCallerTerminal("auto");
  EXPECT_EQ(Console.Terminal, CallerTerminal::Utf8);
  EXPECT_EQ(screen.Row(3), "") << screen.Dump();
  EXPECT_NE(DebugLines().find("Terminal probe: moved 1 column, UTF-8"), std::string::npos) << DebugLines();
}

TEST_F(TerminalProbeTest, ACodePage437TerminalMovesTwo) {
  CallerOn(e2e::TerminalModel::Cp437, true);
  ChooseCallerTerminal("AUTO");
  EXPECT_EQ(Console.Terminal, CallerTerminal::Bbs);
  EXPECT_EQ(screen.Row(3), "") << screen.Dump();
  EXPECT_NE(DebugLines().find("Terminal probe: moved 2 columns, code page 437"), std::string::npos);
}

TEST_F(TerminalProbeTest, NoAnswerWithinASecondIsABbsTerminal) {
  CallerOn(e2e::TerminalModel::Cp437, false);
  // Measured as the difference in the clock's sleep count: the wait must last the full 1000 ms and
  // may overrun by at most 100.
  std::uint64_t before = clock_.SleptMs();
  ChooseCallerTerminal("auto");
  EXPECT_EQ(Console.Terminal, CallerTerminal::Bbs);
  EXPECT_GE(clock_.SleptMs() - before, 1000u);
  EXPECT_LE(clock_.SleptMs() - before, 1100u);
  EXPECT_EQ(screen.Row(3), "") << screen.Dump();
  EXPECT_NE(DebugLines().find("Terminal probe: no answer, code page 437"), std::string::npos);
}

// The bytes C3 BC must come out as one key, 81, ahead of the q typed after the probe. That no
// character is left at the end shows the answer did not stay behind as keys.
TEST_F(TerminalProbeTest, KeysTypedDuringTheProbeAreKeptItsAnswerIsNot) {
  CallerOn(e2e::TerminalModel::Utf8Caller, true, "l\xC3\xBC");
  ChooseCallerTerminal("auto");
  harness.CallerTypes("q");
  // Taken as the UTF-8 terminal's: the u umlaut arrives as code page 437.
  EXPECT_EQ(DoorGetKey(), 'l');
  EXPECT_EQ(DoorGetKey(), '\x81');
  EXPECT_EQ(DoorGetKey(), 'q');
  EXPECT_FALSE(ComCharAvail());
}

TEST_F(TerminalProbeTest, TheSettingChoosesWithoutAProbe) {
  CallerOn(e2e::TerminalModel::Utf8Caller, true);
  ChooseCallerTerminal("utf8");
  EXPECT_EQ(Console.Terminal, CallerTerminal::Utf8);
  // The call before left Utf8, so Bbs here shows that an unknown setting picks a default instead
  // of keeping the old kind. Sent covers both calls: neither put a byte on the line.
  ChooseCallerTerminal("xterm");
  EXPECT_EQ(Console.Terminal, CallerTerminal::Bbs);
  EXPECT_EQ(harness.Sent(), "");
  EXPECT_NE(DebugLines().find("MX_TERMINAL: not bbs, utf8 or auto"), std::string::npos);
}

class Utf8CallerTest : public ConsoleTest {
 protected:
  void SetUp() override {
    Session.MinutesLeft = 60;
    harness.Remote(DisplayMode::Color);
    Console.Terminal = CallerTerminal::Utf8;
  }
};

// The clear a BBS terminal does on a form feed, on a terminal that does not.
TEST_F(Utf8CallerTest, TheScreenIsClearedWithEscapesWhereTheModeAllowsThem) {
  struct Case {
    DisplayMode mode;
    bool status_rows;
    CallerTerminal terminal;
    std::string sent;
    int single_sends;  // the clear is one character for the line, whatever its bytes
  };
  // In color without status rows the attributes are set first and no single send is used. A UTF-8
  // terminal then also gets ESC[H, which the BBS one does not. Ascii mode sends a bare form feed
  // even to a UTF-8 terminal.
  const Case cases[] = {
      {DisplayMode::Color, true, CallerTerminal::Utf8, "\x1b[2J\x1b[H", 1},
      {DisplayMode::Mono, true, CallerTerminal::Utf8, "\x1b[2J\x1b[H", 1},
      {DisplayMode::Color, false, CallerTerminal::Utf8, "\x1b[0;1;37;40m\x1b[2J\x1b[H", 0},
      {DisplayMode::Ascii, true, CallerTerminal::Utf8, "\x0c", 1},
      {DisplayMode::Ascii, false, CallerTerminal::Utf8, "\x0c", 1},
      {DisplayMode::Color, true, CallerTerminal::Bbs, "\x0c", 1},
      {DisplayMode::Color, false, CallerTerminal::Bbs, "\x1b[0;1;37;40m\x1b[2J", 0},
  };
  for (const Case& c : cases) {
    harness.Remote(c.mode);
    Session.StatusLineOn = c.status_rows;
    Console.Terminal = c.terminal;
    harness.TakeSent();
    // The counter runs on through the cases, so each is judged by the difference.
    int single_sends = harness.connection().send_char_calls;
    DoorClearScreen();
    EXPECT_EQ(harness.TakeSent(), c.sent) << static_cast<int>(c.mode) << c.status_rows;
    EXPECT_EQ(harness.connection().send_char_calls - single_sends, c.single_sends) << static_cast<int>(c.mode);
  }
}

// The local screen keeps code page 437 whatever goes to the caller.
TEST_F(Utf8CallerTest, TheCallerGetsGlyphsTheLocalScreenTheBytes) {
  DoorWrite(0, 7, 0, "\xC9\xCD\xBB");
  // One backspace, blank, backspace is enough although the last glyph went out as three bytes,
  // because it fills a single column; the local row loses its one byte, \xBB.
  DoorEraseChar(' ');
  EXPECT_EQ(harness.TakeSent(), "\x1b[0;0;37;40m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\b \b");
  EXPECT_EQ(harness.RowText(1), "\xC9\xCD");
}

}  // namespace
