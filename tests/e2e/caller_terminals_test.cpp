// The caller's terminal kind through the real door: a BBS terminal gets the
// bytes it always got, an ordinary UTF-8 terminal gets glyphs and a real clear.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/caller_screen.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"

namespace e2e {
namespace {

const std::string kBbsSession = std::string(VANTRELL_SOURCE_DIR) + "/tests/e2e/data/bbs_session.bin";

// The date and the minutes left depend on when the test runs.
std::string WithoutClock(std::string bytes) {
  bytes = std::regex_replace(bytes, std::regex("Today is [0-9]{2}-[0-9]{2}-[0-9]{2}"), "Today is MM-DD-YY");
  return std::regex_replace(bytes, std::regex("(you have (\x1b\\[[0-9;]*m)*)[0-9]+"), "$1NN");
}

// A session through the title, the menu, both list pages and a search; with
// settings, a VANTRELL.INI of them beside the list, and extra lines after it.
std::string RecordSession(const std::vector<std::pair<std::string, std::string>>& environment,
                          const std::string& settings = "", const std::string& extra_lines = "") {
  NodeDirectory node;
  PrepareNode(node);
  if (!settings.empty()) node.Write("VANTRELL.INI", settings);
  if (!extra_lines.empty()) node.Write("VANTRELL.DAT", *node.Read("VANTRELL.DAT") + extra_lines);
  DoorOptions options = CallerOptions(node);
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  DoorProcess door(node, options);
  EXPECT_TRUE(EnterInColor(door));
  door.Send("L");
  for (int page = 0; page < 2; ++page) {
    EXPECT_TRUE(door.WaitFor("Press <ENTER> to continue"));
    door.Send("\r");
  }
  EXPECT_TRUE(door.WaitFor(kMenuShown));
  door.Send("S");
  EXPECT_TRUE(door.WaitFor("b/s] "));  // [N/u/b/s], or [N/a/u/b/s] with the internet setting
  door.Send("N");
  EXPECT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("T\r");
  EXPECT_TRUE(door.WaitFor("Press <ENTER> to continue"));
  door.Send("\r");
  EXPECT_TRUE(door.WaitFor(kMenuShown));
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  return WithoutClock(door.Received());
}

std::string Recorded() {
  std::ifstream in(kBbsSession, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A BBS terminal's bytes were recorded from the door before it knew other
// terminals; unset, bbs and a value it does not know all give them exactly.
// A change to the screens or the samples that BBS callers are meant to see
// records them anew: VANTRELL_RECORD_BBS_SESSION=1 writes the file.
TEST(BbsTerminal, GetsTheBytesItAlwaysGot) {
  if (getenv("VANTRELL_RECORD_BBS_SESSION") != nullptr) {
    std::ofstream(kBbsSession, std::ios::binary) << RecordSession({});
    GTEST_SKIP() << "recorded " << kBbsSession;
  }
  const std::string recorded = Recorded();
  ASSERT_FALSE(recorded.empty());
  for (const char* setting : {"", "bbs", "vt100"}) {
    std::vector<std::pair<std::string, std::string>> environment;
    if (*setting != '\0') environment.emplace_back("MX_TERMINAL", setting);
    EXPECT_TRUE(SameBytes(RecordSession(environment), recorded)) << "MX_TERMINAL=" << setting;
  }
  // The internet setting switched off is no setting at all.
  EXPECT_TRUE(SameBytes(RecordSession({}, "internet = no\n"), recorded)) << "internet = no";
}

// The screen a stream leaves after its n-th (1-based) pause prompt; the whole
// stream when it has fewer.
CallerScreen ScreenAtPause(const std::string& bytes, int n, TerminalModel model) {
  std::size_t end = 0;
  for (int i = 0; i < n && end != std::string::npos; ++i) {
    end = bytes.find("Press <ENTER> to continue", end == 0 ? 0 : end + 1);
  }
  return ScreenOf(std::string_view(bytes).substr(0, end), model);
}

// The same session on an ordinary UTF-8 terminal shows the screens a BBS
// terminal shows, each on a cleared screen, from valid UTF-8 alone.
TEST(Utf8Terminal, SeesEveryScreenABbsTerminalSees) {
  const std::string bbs = Recorded();
  const std::string utf8 = RecordSession({{"MX_TERMINAL", "utf8"}});
  // The title's frame as glyphs; no raw code page 437 and no form feed left.
  EXPECT_NE(utf8.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos);
  EXPECT_EQ(utf8.find('\f'), std::string::npos);
  for (int pause = 1; pause <= 4; ++pause) {
    CallerScreen caller = ScreenAtPause(utf8, pause, TerminalModel::Utf8Caller);
    EXPECT_EQ(caller.Dump(), ScreenAtPause(bbs, pause, TerminalModel::Cp437).Dump()) << "at pause " << pause;
    EXPECT_EQ(caller.Malformed(), 0);
  }
}

// With the internet setting the list and the search show addresses, alike
// on both kinds of terminal, and nothing of a tail acts on either.
TEST(InternetSetting, TheScreensAreTheSameOnBothTerminals) {
  const std::string settings = "internet = yes\n";
  const std::string tailed =
      R"("Tidewater","","","Oakmoss","Here","Sam","NNN","","";#v1 {"service":[{"protocol":"telnet",)"
      R"("address":"tide.example.org\u001b[2J","port":2323}]})" "\r\n";
  const std::string bbs = RecordSession({}, settings, tailed);
  const std::string utf8 = RecordSession({{"MX_TERMINAL", "utf8"}}, settings, tailed);
  EXPECT_NE(bbs.find("Address"), std::string::npos);
  for (int pause = 1; pause <= 4; ++pause) {
    CallerScreen caller = ScreenAtPause(utf8, pause, TerminalModel::Utf8Caller);
    EXPECT_EQ(caller.Dump(), ScreenAtPause(bbs, pause, TerminalModel::Cp437).Dump()) << "at pause " << pause;
    EXPECT_EQ(caller.Malformed(), 0);
  }
  // The second page holds the tailed board; the search for "T" finds it too.
  for (int pause : {2, 3}) {
    const std::string dump = ScreenAtPause(bbs, pause, TerminalModel::Cp437).Dump();
    EXPECT_NE(dump.find("Tidewater            tide.example.org?[2J:2323"), std::string::npos) << dump;
  }
  EXPECT_EQ(bbs.find("\x1b[2J"), std::string::npos) << "a BBS terminal is cleared by a form feed alone";
}

}  // namespace
}  // namespace e2e
