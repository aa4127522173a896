/*
 * Runs the key wait and its watch over the caller against a fake clock and a fake connection, so
 * minutes of waiting pass at once. The wait calls Console.IdleHook on each pass; the hooks here
 * note the time and the bells sent so far, and some also type a key or end the door. When the door
 * ends it throws DoorEnding, which EndingOf turns into the exit code to compare. The noted passes
 * and the watched connection are globals shared by the hooks and the tests, so SetUp must reset
 * them before each test.
 */
#include "console/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/comm_port.h"
#include "console/console_state.h"
#include "platform/signals.h"
#include "session/door_exit.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// The exit code an action ends the door with; -1 when it returns.
template <typename Action>
int EndingOf(Action action) {
  try {
    action();
  } catch (const DoorEnding& ending) {
    return ending.code;
  }
  // None of the tests expects -1 as an exit code, so a wait that returns cannot pass for an
  // ending.
  return -1;
}

std::string Clock(const TimeOfDay& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths);
  return text;
}

// What each pass of the key wait saw: the time and the bells sent so far.
struct Pass {
  std::string time;
  std::size_t bells;
};
std::vector<Pass> passes;
// Points into a harness that the test owns, so it must be set again whenever another harness takes
// over.
FakeConnection* watched_connection = nullptr;

void RecordPass() {
  // Counts from the start of everything sent, so the number grows from pass to pass. With no
  // connection watched it is 0.
  std::size_t bells = 0;
  if (watched_connection != nullptr)
    for (char c : watched_connection->sent) bells += c == '\x07';
  passes.push_back({Clock(TheClock().Now()), bells});
}

class KeyInputTest : public ConsoleTest {
 protected:
  void SetUp() override {
    // A signal request left over from another test would end the door at the first tick.
    ResetSignalRequests();
    passes.clear();
    watched_connection = &harness.connection();
    // Enough minutes to keep the time limit out of the tests about idle callers.
    Session.MinutesLeft = 60;
  }
  void TearDown() override {
    ResetSignalRequests();
    watched_connection = nullptr;
  }
};

TEST_F(KeyInputTest, AnIdleCallerHearsOneBeepAtTheFourthMinuteAndIsDroppedAtTheFifth) {
  harness.Remote(DisplayMode::Ascii);
  // Idle minutes are counted at the marks of the clock, not from the last key. Starting at
  // 12:00:30, the fourth mark is 12:04:00 and the fifth 12:05:00, so the drop comes after four and
  // a half minutes.
  harness.clock().Set(TimeOfDay{1994, 1, 8, 12, 0, 30, 0});
  Console.IdleHook = RecordPass;
  EXPECT_EQ(EndingOf([] { DoorGetKey(); }), 3);

  std::string first_beep;
  for (const Pass& pass : passes)
    if (pass.bells == 1 && first_beep.empty()) first_beep = pass.time;
  EXPECT_EQ(first_beep, "12:04:00.00");
  EXPECT_EQ(passes.back().time, "12:04:55.00");  // the last pass before the fifth boundary
  // One bell from the warning and three from the drop.
  EXPECT_EQ(harness.Sent(), "\x07\x07\x07\x07");
  EXPECT_EQ(Clock(TheClock().Now()), "12:05:01.00");  // three bells, then one second
  EXPECT_EQ(Local().Beeps(), 0);                      // the port only
}

TEST_F(KeyInputTest, TheKeyWaitSleepsToEachFiveSecondStep) {
  harness.Remote(DisplayMode::Ascii);
  // The first sleep lasts 2.5 seconds, up to the next multiple of five, and not a full five
  // seconds from the start.
  harness.clock().Set(TimeOfDay{1994, 1, 8, 12, 0, 2, 50});
  Console.IdleHook = [] {
    RecordPass();
    // Typed during the fourth pass. No fifth pass is recorded, so the key is picked up without
    // another sleep.
    if (passes.size() == 4) watched_connection->input = "k";
  };
  EXPECT_EQ(DoorGetKey(), 'k');
  std::vector<std::string> times;
  for (const Pass& pass : passes) times.push_back(pass.time);
  EXPECT_EQ(times, (std::vector<std::string>{"12:00:02.50", "12:00:05.00", "12:00:10.00", "12:00:15.00"}));
}

TEST_F(KeyInputTest, WithNobodyWatchingTheWaitSleepsToEachMinuteWhereAHangUpWakesIt) {
  struct Case {
    const char* what;
    bool screen;
    bool local;
    bool hang_up_wakes;
    std::vector<std::string> times;
  };
  const std::vector<std::string> steps = {"12:00:02.50", "12:00:05.00", "12:00:10.00", "12:00:15.00"};
  const std::vector<std::string> minutes = {"12:00:02.50", "12:01:00.00", "12:02:00.00", "12:03:00.00"};
  // The long sleep needs both conditions: no local screen, and either no caller or a connection
  // whose hang-up wakes the sleeper. A serial line fails the second, so its carrier must be looked
  // at every five seconds; a watching sysop fails the first.
  const Case cases[] = {
      {"a socket, nobody watching", false, false, true, minutes},
      {"local mode, nobody watching", false, true, false, minutes},
      {"a serial line, nobody watching", false, false, false, steps},
      {"a socket, the sysop watching", true, false, true, steps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleHarness fresh;
    if (!c.screen) fresh.Headless();
    if (c.local)
      fresh.LocalOnly(DisplayMode::Ascii);
    else
      fresh.Remote(DisplayMode::Ascii);
    fresh.connection().hang_up_wakes = c.hang_up_wakes;
    watched_connection = &fresh.connection();  // the fixture's went with its console
    Session.MinutesLeft = 60;
    passes.clear();
    fresh.clock().Set(TimeOfDay{1994, 1, 8, 12, 0, 2, 50});
    Console.IdleHook = [] {
      RecordPass();
      // Ends the wait from inside the hook after four passes. The code 9 is not one the wait gives
      // in these tests, so it shows that nothing else ended it.
      if (passes.size() == 4) EndDoor(9);
    };
    EXPECT_EQ(EndingOf([] { DoorGetKey(); }), 9);
    std::vector<std::string> times;
    for (const Pass& pass : passes) times.push_back(pass.time);
    EXPECT_EQ(times, c.times);
  }
  // The harness it pointed into went out of scope with the last case.
  watched_connection = nullptr;
}

TEST_F(KeyInputTest, WithNobodyWatchingAnIdleCallerIsStillDroppedAtTheFifthMinute) {
  harness.Headless();
  harness.Remote(DisplayMode::Ascii);
  harness.connection().hang_up_wakes = true;
  harness.clock().Set(TimeOfDay{1994, 1, 8, 12, 0, 30, 0});
  Console.IdleHook = RecordPass;
  EXPECT_EQ(EndingOf([] { DoorGetKey(); }), 3);
  EXPECT_EQ(passes.size(), 5u);  // the wait's start and one pass at each minute mark
  EXPECT_EQ(passes.back().time, "12:04:00.00");
  // The bell is already counted in the pass at 12:04:00, so within a pass it is sent before the
  // hook is called.
  EXPECT_EQ(passes.back().bells, 1u);
  EXPECT_EQ(Clock(TheClock().Now()), "12:05:01.00");
}

TEST_F(KeyInputTest, TimeLimitEndsTheDoorInBothModesAtTheFirstTick) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local);
    // Forgets the minute mark of the previous mode, so that WatchTick meets its first tick again.
    Console = ConsoleState{};
    if (local)
      harness.LocalOnly();
    else
      harness.Remote(DisplayMode::Ascii);
    Session.MinutesLeft = 1;  // as a drop file gives it
    EXPECT_EQ(EndingOf([] { WatchTick(); }), 2);
  }
}

TEST_F(KeyInputTest, InLocalModeThereIsNoInactivityDropOnlyTheTimeLimit) {
  harness.LocalOnly();
  Session.MinutesLeft = 10;
  harness.connection().carrier = false;  // not looked at without a caller
  EXPECT_EQ(EndingOf([] { DoorGetKey(); }), 2);
  // Ten minutes run out at the 12:09 mark, not at 12:10. This agrees with the test above, where a
  // single minute is used up at the first tick.
  EXPECT_EQ(Clock(TheClock().Now()), "12:09:00.00");
  EXPECT_EQ(harness.Sent(), "");
}

TEST_F(KeyInputTest, CarrierLossAndSignalsEndTheDoor) {
  struct Case {
    const char* name;
    int signal;          // 0: the carrier drops instead
    int code;
    bool local_mode_after;
  };
  // A hang-up signal is treated like a lost carrier: local mode is switched on, so nothing more is
  // written to the line. The other two signals leave the caller connected and local mode off.
  const Case cases[] = {
      {"carrier lost", 0, 1, true},
      {"SIGHUP", HangupSignal(), 1, true},
      {"SIGTERM", TerminateSignal(), 1, false},
      {"SIGINT", InterruptSignal(), 255, false},
  };
  for (const Case& c : cases) {
    // Needed in each pass, since the case before may have left local mode on.
    harness.Remote(DisplayMode::Ascii);
    harness.connection().carrier = c.signal != 0;
    if (c.signal != 0) RaiseSignalRequest(c.signal);
    EXPECT_EQ(EndingOf([] { WatchTick(); }), c.code) << c.name;
    EXPECT_EQ(Session.LocalMode, c.local_mode_after) << c.name;
    // Without this the request would still stand when the next case runs.
    ResetSignalRequests();
  }
}

TEST_F(KeyInputTest, SysopKeysAreCarriedOutAndNeverReturned) {
  harness.Remote(DisplayMode::Ascii);
  harness.SysopTypes("\x1bOR\x1b[A\x1b[6~x");  // F3, cursor up, page down, x
  EXPECT_EQ(DoorGetKey(), 'x');
  // F3 chose the page and turned the status line on. The cursor keys were dropped, so the first
  // key to come back is the x, with no extended key left waiting.
  EXPECT_EQ(Console.StatusPage, 3);
  EXPECT_TRUE(Session.StatusLineOn);
  EXPECT_FALSE(Console.ExtendedKey);

  harness.SysopTypes("\x1b[21~y");  // F10
  EXPECT_EQ(DoorGetKey(), 'y');
  EXPECT_FALSE(Session.StatusLineOn);

  harness.SysopTypes("\x1b" "dz");  // Alt-D: snoop off with a caller on
  EXPECT_EQ(DoorGetKey(), 'z');
  EXPECT_FALSE(Console.LocalDisplayOn);
  // E4 is the other form of Alt-D. The key is a toggle, so the local screen comes back on.
  harness.SysopTypes("\xe4q");
  EXPECT_EQ(DoorGetKey(), 'q');
  EXPECT_TRUE(Console.LocalDisplayOn);

  harness.LocalOnly();
  harness.SysopTypes("\x1b" "Dw");  // without a caller the local screen stays on
  EXPECT_EQ(DoorGetKey(), 'w');
  EXPECT_TRUE(Console.LocalDisplayOn);
}

TEST_F(KeyInputTest, BothSidesFeedTheKeyWaitLocalFirstAndKeysAsTyped) {
  harness.Remote(DisplayMode::Ascii);
  harness.CallerTypes("c\x03\x1b");
  harness.SysopTypes("s");
  std::string keys;
  for (int i = 0; i < 4; ++i) keys.push_back(DoorGetKey());
  // The s comes first although the caller typed earlier: the local keyboard is asked before the
  // port.
  EXPECT_EQ(keys, "sc\x03\x1b");  // the caller's control keys come through as they are
}

// A caller's terminal sends its cursor and function keys as sequences: they
// arrive as nothing, and never as the sysop's keys.
TEST_F(KeyInputTest, ACallersKeySequencesAreSwallowedWhole) {
  harness.Remote(DisplayMode::Color);
  harness.CallerTypes("\x1bOR\x1b[A\x1bOB\x1b[1;5D\x1b[[Ba");
  EXPECT_EQ(DoorGetKey(), 'a');
  // Still the first page: taken as a sysop key, the F3 in the sequences would have made it 3.
  EXPECT_EQ(Console.StatusPage, 1);
  EXPECT_FALSE(Console.ExtendedKey);
  // The sysop's Alt-D and Ctrl-@ are a caller's plain bytes; a lone ESC is ESC.
  harness.CallerTypes(std::string("\xe4\0\x1b" "d\x1b", 5));
  std::string keys;
  for (int i = 0; i < 5; ++i) keys.push_back(DoorGetKey());
  // Five bytes in, five keys out. ESC and d stay two keys here, where the same pair from the local
  // keyboard is Alt-D. The length is given because the text contains a NUL.
  EXPECT_EQ(keys, std::string("\xe4\0\x1b" "d\x1b", 5));
  EXPECT_TRUE(Console.LocalDisplayOn);
}

TEST_F(KeyInputTest, CtrlCOnTheLocalKeyboardIsCtrlBreak) {
  harness.LocalOnly();
  harness.SysopTypes("\x03");
  // The same code as for the interrupt signal, whereas a caller's Ctrl-C is an ordinary key.
  EXPECT_EQ(EndingOf([] { DoorGetKey(); }), 255);
}

TEST_F(KeyInputTest, ALoneEscapeIsAKeyAfterFiftyMilliseconds) {
  harness.LocalOnly();
  harness.clock().Set(TimeOfDay{1994, 1, 8, 12, 0, 1, 0});
  harness.SysopTypes("\x1b");
  // An ESC may be the start of a sequence, so asking for a key already waits out the 50
  // milliseconds: the clock moves from 1.00 to 1.05 seconds before the answer is yes.
  EXPECT_TRUE(LocalKeyPressed());
  EXPECT_EQ(Clock(TheClock().Now()), "12:00:01.05");
  EXPECT_EQ(LocalReadKey(), '\x1b');

  harness.SysopTypes("\x1bOP");  // a whole sequence: no wait, #0 then the scan code
  EXPECT_EQ(LocalReadKey(), '\0');
  EXPECT_EQ(LocalReadKey(), '\x3b');
  // Both halves of F1 have been read, so nothing is left. A caller that stops after the NUL would
  // get the scan code as its next key.
  EXPECT_FALSE(LocalKeyPressed());
}

}  // namespace
