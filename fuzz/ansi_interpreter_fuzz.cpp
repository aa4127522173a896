// The local ANSI interpreter: any run of sequences keeps the cursor and the
// saved cursor on the screen and the colours in range.
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/ansi_interpreter.h"
#include "console/local_screen.h"
#include "fuzz/fuzz_support.h"

using namespace vantrell;

namespace {

constexpr std::string_view kFinals = "ABCDfHJKmus";

bool OnScreen(int row, int column) { return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns; }

void Check(const LocalScreen& screen, const AnsiState& state) {
  if (!OnScreen(screen.Row(), screen.Column())) std::abort();
  if (!OnScreen(state.SavedRow, state.SavedColumn)) std::abort();
  if (state.AnsiForeground > 31 || state.AnsiBackground > 7) std::abort();
}

}  // namespace

// The input is cut after every final letter into sequences as the door
// sends them ("[" ... final); the first byte picks how: 1 gives them as cut,
// without the "[" (what a broken caller of the interpreter could pass).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  std::string_view text = AsText(rest);
  LocalScreen screen;
  AnsiState state;
  while (!text.empty()) {
    std::size_t final = text.find_first_of(kFinals);
    std::size_t length = final == std::string_view::npos ? text.size() : final + 1;
    std::string sequence = (flags & 1) != 0 ? std::string() : std::string("[");
    sequence += text.substr(0, length);
    text.remove_prefix(length);
    AnsiInterpret(screen, state, sequence);
    Check(screen, state);
    AnsiNumber(sequence);
  }
  return 0;
}
