// The command-line conventions the three programs share: --help and -h,
// --version and -V, and exit status 64 with one line on standard error for
// a bad command line.
#include <gtest/gtest.h>

#include "tests/tools/list_tool_fixture.h"

namespace {

using namespace vantrell;

// Lines in a text.
std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(ToolConventions, HelpVersionAndUsageErrorsAreAlikeInEveryProgram) {
  e2e::NodeDirectory dir;
  // This one entry is what the check rows count as "1 entries, 0 problems".
  dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Night Owl")}));
  const std::string list = VANTRELL_LIST_BINARY;
  const std::string spy = VANTRELL_SPY_BINARY;
  const std::string door = VANTRELL_BINARY;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string out_starts;  // standard output begins so; "" for nothing on it
    std::string err;         // the whole of standard error
  };
  // In the row with two -f options the last file named wins: none.dat does not exist, yet the run
  // succeeds. Named alone it ends in status 2, kept apart from 64 for bad usage. After check, -V
  // and -h answer in place of running the command.
  const Case cases[] = {
      {list, {"--version"}, 0, "vantrell-list 2.0\n", ""},
      {list, {"-V"}, 0, "vantrell-list 2.0\n", ""},
      {list, {"check", "-V"}, 0, "vantrell-list 2.0\n", ""},
      {list, {"--help"}, 0, "usage: vantrell-list [-f FILE]", ""},
      {list, {"-h"}, 0, "usage: vantrell-list [-f FILE]", ""},
      {list, {"check", "-h"}, 0, "usage: vantrell-list check", ""},
      {list, {}, 64, "", "vantrell-list: which command? (vantrell-list --help lists them)\n"},
      {list, {"--bogus"}, 64, "", "vantrell-list: unknown option --bogus\n"},
      {list, {"check", "-x"}, 64, "", "vantrell-list: check: unknown option -x\n"},
      // The common options stand before the command or after it.
      {list, {"-f", "VANTRELL.DAT", "check"}, 0, "1 entries, 0 problems", ""},
      {list, {"check", "-f", "VANTRELL.DAT"}, 0, "1 entries, 0 problems", ""},
      {list, {"-f", "none.dat", "check", "-f", "VANTRELL.DAT"}, 0, "1 entries, 0 problems", ""},
      {list, {"--file=none.dat", "check"}, 2, "", "vantrell-list: cannot read none.dat: not found\n"},
      {spy, {"--version"}, 0, "vantrell-spy 2.0\n", ""},
      {spy, {"-V"}, 0, "vantrell-spy 2.0\n", ""},
      {spy, {"--help"}, 0, "usage: vantrell-spy", ""},
      {spy, {"-h"}, 0, "usage: vantrell-spy", ""},
      {spy, {"--bogus"}, 64, "", "vantrell-spy: unknown option --bogus (vantrell-spy --help)\n"},
      {spy, {"-d"}, 64, "", "vantrell-spy: option -d needs a value (vantrell-spy --help)\n"},
      {door, {"--version"}, 0, "vantrell 2.0\n", ""},
      {door, {"-V"}, 0, "vantrell 2.0\n", ""},
      {door, {"--help"}, 0, "Usage: vantrell [/N<node>]", ""},
      {door, {"-h"}, 0, "Usage: vantrell [/N<node>]", ""},
      {door, {"--bogus"}, 64, "", "vantrell: unknown option --bogus\n"},
  };
  for (const Case& c : cases) {
    // The label on a failure: the program's name without its directory, and the first argument.
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string shown = c.program.substr(c.program.rfind('/') + 1) + " " +
                              (c.args.empty() ? std::string("(no arguments)") : c.args.front());
    ToolRun run = RunProgram(dir, c.program, c.args);
    EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
    // An empty out_starts needs its own branch: every text starts with the empty string, so
    // starts_with would let any output pass.
    if (c.out_starts.empty())
      EXPECT_EQ(run.out, "") << shown;
    else
      EXPECT_TRUE(run.out.starts_with(c.out_starts)) << shown << "\n" << run.out;
    // Compared whole, not by its start, so in the rows that succeed nothing at all may appear on
    // standard error.
    EXPECT_EQ(run.err, c.err) << shown;
    // Guards the table too: a row whose expected error ran over several lines would fail here even
    // when the program printed just that.
    EXPECT_LE(LineCount(run.err), 1u) << shown;
  }
}

}  // namespace
