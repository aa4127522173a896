// The local ANSI interpreter: what the scripts in scripts/ansi_interpreter.script
// do not show (number reading, ignored input, the process-wide state).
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

TEST(AnsiNumberTest, ReadsTheLeadingDigitsOfTwoCharacters) {
  const std::pair<std::string, int> cases[] = {{"", 0}, {"5", 5}, {"12", 12}, {"5;", 5}, {"x1", 0}, {"123", 12}, {"07", 7}};
  for (const auto& [text, number] : cases) EXPECT_EQ(AnsiNumber(text), number) << text;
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
