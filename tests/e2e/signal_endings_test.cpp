// Endings the BBS or the sysop asks for with a signal: SIGHUP and SIGTERM
// are the lost carrier, SIGINT the sysop's Ctrl-Break. Each runs the exit
// path once, whether the door is waiting for a key or in the middle of a form.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ending_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

TEST_F(Endings, HangupAndTerminateSignalsAreALostCarrier) {
  for (int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    node.Remove("Vant01.ERR");
    DoorProcess door(node, CallerOptions(node));
    IntoTheForm(door);
    door.Signal(signal_number);
    ExpectEnding(door, 1, "Carrier Lost");
  }
}

TEST_F(Endings, InterruptAtTheMenuIsCtrlBreakWithoutALog) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.WaitQuiet(100ms);  // idle at the menu's key wait
  door.Signal(SIGINT);
  EXPECT_EQ(door.WaitExit(), 255) << door.StandardError();
  EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{});
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
}

}  // namespace
}  // namespace e2e
