// The local ANSI interpreter: colours, clears and cursor moves on a screen.
#include "console/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/local_screen.h"

using namespace vantrell;

namespace {

// Runs the sequences, in separate calls, on a fresh screen and state.
struct Interpreted {
  LocalScreen screen;
  AnsiState state;
  explicit Interpreted(const std::vector<std::string>& sequences, int row = 1, int column = 1) {
    screen.MoveTo(row, column);
    for (const std::string& sequence : sequences) AnsiInterpret(screen, state, sequence);
  }
};

std::string Joined(const std::vector<std::string>& sequences) {
  std::string text;
  for (const std::string& s : sequences) text += "ESC" + s + " ";
  return text;
}

TEST(AnsiNumberTest, ReadsTheLeadingDigitsOfTwoCharacters) {
  const std::pair<std::string, int> cases[] = {{"", 0}, {"5", 5}, {"12", 12}, {"5;", 5}, {"x1", 0}, {"123", 12}, {"07", 7}};
  for (const auto& [text, number] : cases) EXPECT_EQ(AnsiNumber(text), number) << text;
}

TEST(AnsiInterpreterTest, SelectGraphicRenditionSetsTheLocalColour) {
  struct Case {
    std::vector<std::string> sequences;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {{"[0;1;33;44m"}, 0x1E},              // yellow on blue
      {{"[0;5;37;40m"}, 0x87},              // light grey blinking on black
      {{"[0m", "[33;1m"}, 0x0E},            // bold applied after the parameters
      {{"[0;1;33;44m", "[32m"}, 0x1A},      // bold and background persist
      {{"[0;1;33;44m", "[0;32m"}, 0x02},
      {{"[1;5;31;47m"}, 0xFC},
      {{"[44m"}, 0x10},                     // the start state: foreground 0
      {{"[0m", "[4;7;8m"}, 0x07},           // other values have no effect
      {{"[0m", "[123m"}, 0x07},             // only two digits count: 12
      {{"[1;33m", "[m"}, 0x07},             // no parameter reads as 0
      {{"[0;36m", "[1m"}, 0x0B},
      {{"[0;5;36m", "[1m"}, 0x83},          // blink already added: bold comes too late
  };
  for (const Case& c : cases) {
    Interpreted run(c.sequences);
    EXPECT_EQ(run.screen.Attr(), c.attr) << Joined(c.sequences);
  }
}

TEST(AnsiInterpreterTest, CursorMovesFollowTheirLimits) {
  struct Case {
    std::vector<std::string> sequences;
    int row, column;          // start
    int want_row, want_column;
  };
  const Case cases[] = {
      {{"[10A"}, 5, 10, 5, 10},   // beyond the top: row 0 is outside
      {{"[5A"}, 5, 10, 5, 10},
      {{"[3A"}, 5, 10, 2, 10},
      {{"[A"}, 5, 10, 4, 10},
      {{"[0A"}, 5, 10, 5, 10},
      {{"[3B"}, 5, 10, 8, 10},
      {{"[B"}, 25, 10, 25, 10},
      {{"[21B"}, 5, 10, 5, 10},
      {{"[5C"}, 5, 10, 5, 15},
      {{"[C"}, 5, 80, 5, 80},
      {{"[3D"}, 5, 10, 5, 7},
      {{"[D"}, 5, 10, 5, 9},
      {{"[20D"}, 5, 10, 5, 10},
      {{"[12;40H"}, 5, 10, 12, 40},
      {{"[H"}, 5, 10, 1, 1},
      {{"[5H"}, 5, 10, 5, 1},
      {{"[0;7H"}, 5, 10, 1, 7},
      {{"[5;10f"}, 1, 1, 5, 10},
      {{"[26;1H"}, 5, 10, 5, 10},
      {{"[3;81H"}, 5, 10, 5, 10},
      {{"[123;456H"}, 5, 10, 12, 45},
      {{"[s", "[20;20H", "[u"}, 3, 4, 3, 4},  // restored in a later call
      {{"[u"}, 5, 10, 1, 1},
  };
  for (const Case& c : cases) {
    Interpreted run(c.sequences, c.row, c.column);
    EXPECT_EQ(run.screen.Row(), c.want_row) << Joined(c.sequences);
    EXPECT_EQ(run.screen.Column(), c.want_column) << Joined(c.sequences);
  }
}

TEST(AnsiInterpreterTest, ClearScreenTakesEveryRowWhateverTheParameter) {
  for (std::string sequence : {"[2J", "[J", "[1J"}) {
    LocalScreen screen;
    AnsiState state;
    screen.Cells().WriteCells(1, 1, 0x1E, "top");
    screen.Cells().WriteCells(1, 25, 0x70, "status");
    screen.MoveTo(10, 10);
    AnsiInterpret(screen, state, "[0;1;37;44m");
    AnsiInterpret(screen, state, sequence);
    LocalScreen expected;
    expected.SetColors(15, 1);
    expected.ClearScreen();
    EXPECT_EQ(screen.Cells(), expected.Cells()) << sequence;
    EXPECT_EQ(screen.Row(), 1);
    EXPECT_EQ(screen.Column(), 1);
  }
}

TEST(AnsiInterpreterTest, ClearToEndOfLineUsesTheCurrentColour) {
  LocalScreen screen;
  AnsiState state;
  screen.Cells().WriteCells(1, 3, 0x07, "abcdef");
  screen.MoveTo(3, 3);
  AnsiInterpret(screen, state, "[0;44m");
  AnsiInterpret(screen, state, "[K");
  EXPECT_EQ(screen.Cells().RowText(3).substr(0, 4), "ab  ");
  EXPECT_EQ(screen.Cells().At(3, 3).attr, 0x17);
  EXPECT_EQ(screen.Cells().At(3, 2).attr, 0x07);
  EXPECT_EQ(screen.Column(), 3);
}

TEST(AnsiInterpreterTest, ASequenceWithoutBracketIsIgnored) {
  Interpreted run({"xy5;5H", "1;33m"}, 2, 2);
  EXPECT_EQ(run.screen, Interpreted({}, 2, 2).screen);
}

TEST(AnsiInterpreterTest, TheProcessWideStateLastsUntilReset) {
  AnsiReset();
  LocalScreen screen;
  AnsiInterpret(screen, "[0;1;44m");
  AnsiInterpret(screen, "[33m");
  EXPECT_EQ(screen.Attr(), 0x1E);
  EXPECT_TRUE(CurrentAnsiState().AnsiBold);
  AnsiReset();
  EXPECT_EQ(CurrentAnsiState(), AnsiState{});
}

}  // namespace
