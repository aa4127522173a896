// The telnet answers and the cursor answers a board gets from the probe,
// and the bounds that keep a board from looping it or flooding it.
#include "probe/greeting_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrell;

namespace {

// Ints let the telnet constants below, which go up to 255, stand in one list with character
// literals; each is narrowed to a byte here.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// ECHO is also a macro in <termios.h>, so including that header above this line would break the
// declaration that follows.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, TSPEED = 32, NEW_ENVIRON = 39;

// The answer holds all replies to the board's bytes joined in order; an empty one means the probe
// must stay quiet.
struct NegotiationCase {
  const char* name;
  std::string board;
  std::string answer;
};

// Replies depend on what has already been agreed. The first DO SGA gets WILL SGA and the second
// gets nothing, and a terminal type request is answered only after DO TTYPE. Options the probe
// lacks get WONT or DONT.
TEST(TelnetGreetingReader, AnswersWhatItDoesAndRefusesTheRest) {
  const std::vector<NegotiationCase> cases = {
      {"terminal type agreed", Bytes({IAC, DO, TTYPE}), Bytes({IAC, WILL, TTYPE})},
      {"terminal type asked",
       Bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}),
       Bytes({IAC, WILL, TTYPE, IAC, SB, TTYPE, 0, 'A', 'N', 'S', 'I', IAC, SE})},
      {"asked before agreed: no answer", Bytes({IAC, SB, TTYPE, 1, IAC, SE}), ""},
      {"window size 80 x 25", Bytes({IAC, DO, NAWS}), Bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE})},
      {"board echoes and suppresses go-ahead", Bytes({IAC, WILL, ECHO, IAC, WILL, SGA}),
       Bytes({IAC, DO, ECHO, IAC, DO, SGA})},
      {"options the probe lacks refused", Bytes({IAC, DO, TSPEED, IAC, DO, NEW_ENVIRON, IAC, DO, ECHO, IAC, WILL, 200}),
       Bytes({IAC, WONT, TSPEED, IAC, WONT, NEW_ENVIRON, IAC, WONT, ECHO, IAC, DONT, 200})},
      {"an agreed option asked again: no answer", Bytes({IAC, DO, SGA, IAC, DO, SGA}), Bytes({IAC, WILL, SGA})},
      {"turned off after agreement", Bytes({IAC, WILL, ECHO, IAC, WONT, ECHO}), Bytes({IAC, DO, ECHO, IAC, DONT, ECHO})},
      {"off when never on: no answer", Bytes({IAC, DONT, TTYPE, IAC, WONT, ECHO}), ""},
      {"a doubled IAC is data, not a command", Bytes({'a', IAC, IAC, DO, TTYPE}), ""},
  };
  for (const NegotiationCase& c : cases) {
    TelnetGreetingReader whole(4096);
    EXPECT_EQ(whole.Receive(c.board), c.answer) << c.name;
    // However the reads cut the bytes, the answers are the same.
    TelnetGreetingReader pieces(4096);
    std::string answer;
    // The view covers a single loop variable, so the reader has to copy the byte before Receive
    // returns. Every command here is cut at each possible place, which makes the parser keep its
    // state between calls.
    for (char byte : c.board) answer += pieces.Receive(std::string_view(&byte, 1));
    EXPECT_EQ(answer, c.answer) << c.name << " (one byte a read)";
    EXPECT_EQ(pieces.Data(), whole.Data()) << c.name;
  }
}

// A round sends 22 bytes, so 1000 rounds stay far below the reader's bound of 1 << 20. A full
// reader therefore cannot be what ends the answers; the reader has to limit them itself.
TEST(TelnetGreetingReader, ABoardThatInsistsGetsABoundedNumberOfAnswers) {
  // A board that answers every refusal by asking again, and every
  // acceptance by turning the option off and on.
  TelnetGreetingReader reader(1 << 20);
  std::size_t answered = 0;
  for (int round = 0; round < 1000; ++round) {
    answered += reader.Receive(Bytes({IAC, DO, TSPEED})).size();
    answered += reader.Receive(Bytes({IAC, DO, SGA, IAC, DONT, SGA})).size();
    answered += reader.Receive(Bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE})).size();
    answered += reader.Receive("\x1b[6n").size();
  }
  // Answering everything would cost about 25 bytes a round: 3 for the refusal, 6 for SGA on and
  // off, 10 for the terminal type and 6 for the cursor. That passes 200 after eight rounds.
  EXPECT_LT(answered, 200u);
}

struct CursorCase {
  const char* name;
  std::string board;
  std::string answer;
};

// Rows and columns count from 1. 85 letters fill the 80 columns of row 1 and put 5 on row 2,
// leaving the cursor at 2;6. After a form feed, the tab moves from column 1 to 9 and the x to 10.
// Thirty line feeds stop at row 25.
TEST(TelnetGreetingReader, AnswersCursorRequestsAsAn80By25Screen) {
  const std::vector<CursorCase> cases = {
      {"at the start", "\x1b[6n", "\x1b[1;1R"},
      {"after text", "Hello\x1b[6n", "\x1b[1;6R"},
      {"pushed to the corner", "\r\n\x1b[s\x1b[255B\x1b[255C\x1b[6n\x1b[u", "\x1b[25;80R"},
      {"positioned, moved back, saved and restored", "\x1b[10;20H\x1b[5D\x1b[s\x1b[H\x1b[u\x1b[6n", "\x1b[10;15R"},
      {"a line longer than the screen wraps", std::string(85, 'x') + "\x1b[6n", "\x1b[2;6R"},
      {"a whole clear homes", "abc\r\n\x1b[2J\x1b[6n", "\x1b[1;1R"},
      {"form feed homes, tab to the next stop", "abc\f\tx\x1b[6n", "\x1b[1;10R"},
      {"the bottom row scrolls", std::string(30, '\n') + "\x1b[6n", "\x1b[25;1R"},
      {"UTF-8 bytes are glyphs each", "\xEF\xBB\xBF\x1b[6n", "\x1b[1;4R"},
      {"a private request is not answered", "\x1b[=6n\x1b[?6n\x1b[255n", ""},
      {"title strings hide their text", "\x1b]0;title\x07\x1b[6n", "\x1b[1;1R"},
      {"cut across reads", "ab\x1b[", "\x1b[1;3R"},
  };
  for (const CursorCase& c : cases) {
    TelnetGreetingReader reader(4096);
    std::string answer = reader.Receive(c.board);
    // The table holds one read per case, so the rest of the split request is sent here. The case
    // is picked by its name, and renaming it in the table would drop this second read.
    if (std::string(c.name) == "cut across reads") answer += reader.Receive("6n");
    EXPECT_EQ(answer, c.answer) << c.name;
  }
}

// Seven bytes leave room for three, so only "789" is taken from the second read. The cursor
// request in that same read lies past the bound and gets no answer.
TEST(TelnetGreetingReader, StopsTakingBytesAtItsBound) {
  TelnetGreetingReader reader(10);
  reader.Receive("0123456");
  EXPECT_EQ(reader.Room(), 3u);
  EXPECT_EQ(reader.Receive("789abcdef\x1b[6n"), "");
  EXPECT_EQ(reader.Data(), "0123456789");
  EXPECT_TRUE(reader.Full());
}

// An identification counts only once its line has ended, so the first read returns false. Data
// stops at the end of that line, and the later SSH line in the same read is left out.
TEST(SshIdentificationReader, FindsTheLineAfterOthersWithinItsBound) {
  SshIdentificationReader reader;
  EXPECT_FALSE(reader.Receive("Welcome\r\nSSH-1.99-not-yet"));
  EXPECT_TRUE(reader.Receive("\r\nSSH-2.0-later\r\n"));
  EXPECT_EQ(reader.Identification(), "SSH-1.99-not-yet");
  EXPECT_EQ(reader.Data(), "Welcome\r\nSSH-1.99-not-yet\r\n");

  SshIdentificationReader flood;
  // The cap of 100 reads makes a reader that never fills fail the test instead of looping forever.
  // With no line ending in the flood, Done must stay false even when the reader is full.
  for (int i = 0; i < 100 && !flood.Full(); ++i) flood.Receive(std::string(1000, 'x'));
  EXPECT_TRUE(flood.Full());
  EXPECT_FALSE(flood.Done());
  EXPECT_EQ(flood.Data().size(), SshIdentificationReader::kBound);
}

}  // namespace
