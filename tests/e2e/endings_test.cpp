// Endings the caller does not choose by a key: the caller hangs up, or the
// caller's time runs out. Each gives its exit code,
// one entry in the error log, the host's EXITINFO.BBS back, and no half
// entry in the list or the message base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ending_fixture.h"

namespace e2e {
namespace {

TEST_F(Endings, CallerHangingUpInTheFormIsACarrierLoss) {
  for (CallerLine line : {CallerLine::Socket, CallerLine::Pty}) {
    SCOPED_TRACE(line == CallerLine::Socket ? "socket" : "pty");
    node.Remove("Vant01.ERR");
    DoorProcess door(node, CallerOptions(node, line));
    IntoTheForm(door);
    door.HangUp();
    ExpectEnding(door, 1, "Carrier Lost");
  }
}

TEST_F(Endings, OneMinuteLeftEndsAtTheFirstTick) {
  DropFileCaller caller;
  caller.minutes = 1;
  node.Write("DOOR.SYS", GapDoorSys(caller));
  DoorProcess door(node, CallerOptions(node));
  ExpectEnding(door, 2, "Time Limit Exceeded");
}

}  // namespace
}  // namespace e2e
