/*
 * Runs small programs through RunDoorProgram and checks the code it returns, the error number left
 * in Exit and how often the installed exit procedure ran. The procedures count in procedure_runs,
 * a global that a test sets to zero before it relies on it. The last test looks at RunError alone
 * and catches its exception directly.
 */
#include "session/door_exit.h"

#include <gtest/gtest.h>

#include "session/invariant.h"

#include <new>
#include <stdexcept>

using namespace vantrell;

namespace {
int procedure_runs = 0;
void CountingProcedure() { ++procedure_runs; }
void EndingProcedure() {
  ++procedure_runs;
  // Ends the door a second time from inside the exit path; this 5 replaces the code of the ending
  // that led here.
  EndDoor(5);
}
void Quit() { EndDoor(0); }
void CarrierLost() { EndDoor(1); }
void DiskFull() { IoCheck(101); }
void OutOfMemory() { throw std::bad_alloc(); }
void Returns() {}
void OutOfRange() { throw std::out_of_range("index"); }
void Unexpected() { throw 42; }
}  // namespace

// The door's own mode: a bug of ours still leaves through the exit path.
TEST(DoorExit, EveryEndingRunsTheExitProcedureOnceAndReturnsItsCode) {
  // The mode is global, so it is set back to Abort after the loop. It is also read back at once,
  // because a build may keep Abort regardless.
  SetCheckFailure(CheckFailure::RunTimeError);
  if (CurrentCheckFailure() == CheckFailure::Abort) GTEST_SKIP() << "this build aborts on every broken check";
  struct Case {
    void (*program)();
    int code;
    std::uint16_t error;
  };
  // Code and error number differ for an ending by EndDoor: CarrierLost returns 1 but leaves error
  // 0.
  const Case cases[] = {
      {Quit, 0, 0}, {CarrierLost, 1, 0}, {DiskFull, 101, 101}, {OutOfMemory, 203, 203}, {Returns, 0, 0},
      {OutOfRange, 201, 201}, {Unexpected, 204, 204},
  };
  for (const Case& c : cases) {
    procedure_runs = 0;
    // Installed anew for each case, since a run uses the procedure up.
    InstallExitProcedure(CountingProcedure);
    EXPECT_EQ(RunDoorProgram(c.program), c.code);
    EXPECT_EQ(procedure_runs, 1);
    EXPECT_EQ(Exit.ErrorNumber, c.error);
  }
  SetCheckFailure(CheckFailure::Abort);
}

TEST(DoorExitDeathTest, AnExceptionOfOursIsLoudWhereChecksAbort) {
  SetCheckFailure(CheckFailure::Abort);
  EXPECT_DEATH(RunDoorProgram(OutOfRange), "unexpected exception: index");
  EXPECT_DEATH(RunDoorProgram(Unexpected), "unexpected exception: of no standard type");
}

TEST(DoorExit, AnEndingInsideTheExitProcedureStopsItWithItsCode) {
  procedure_runs = 0;
  InstallExitProcedure(EndingProcedure);
  EXPECT_EQ(RunDoorProgram(CarrierLost), 5);
  EXPECT_EQ(procedure_runs, 1);
  // The procedure is gone once it has run.
  EXPECT_EQ(RunDoorProgram(Quit), 0);
  EXPECT_EQ(procedure_runs, 1);
}

TEST(DoorExit, RunErrorsCarryAStableLocationPerCallSite) {
  std::uint32_t first = 0, second = 0, other = 0;
  for (int i = 0; i < 2; ++i) {
    try {
      // The loop reaches this one call twice and must get the same location both times; the
      // RunError(2) below has the same number but is another call site.
      RunError(2);
    } catch (const RunTimeFailure& failure) {
      (i == 0 ? first : second) = failure.location;
    }
  }
  try {
    RunError(2);
  } catch (const RunTimeFailure& failure) {
    other = failure.location;
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}
