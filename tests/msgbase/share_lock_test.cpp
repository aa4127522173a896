// Locks between processes: these tests fork, so they use the system calls
// for processes and pipes directly.
#include "platform/fakes.h"
#include "msgbase/share_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "msgbase/post_msg.h"
#include "platform/clock.h"
#include "platform/locks.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests run against the process-wide Session, PostHeader and PostText, so SetUp assigns fresh
// values to the first two before each test. DebugOn must stay set for any test that reads Log().
class ShareLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    Session.DebugOn = true;
    Session.HostKind = BbsType::QBBS276;
    base_ = scratch_.path() + "base/";
    hudson_test::CreateEmptyBase(base_);
    info_path_ = base_ + "MSGINFO.BBS";
    PostHeader = MsgHdrRecord{};
    PostHeader.Board = 2;
    PostHeader.WhoTo = "All";
  }
  void TearDown() override {
    // Both switches outlive a test, so they are reset here, where they are reached even after a
    // failed ASSERT. The clock was installed by address and must be taken out before clock_ is
    // destroyed with the fixture.
    SimulateNoLocking(false);
    UseClock(nullptr);
  }

  // The "1" must match Session.NodeText, which selects the log that is read.
  std::vector<std::string> Log() { return hudson_test::DebugMessages(scratch_.path(), "1"); }
  // What one call returned and how long it waited on the clock.
  template <typename Call>
  std::pair<std::uint16_t, std::uint64_t> Timed(Call call) {
    // The wait is a difference of two readings, so pauses from earlier calls in the same test do
    // not count.
    std::uint64_t before = clock_.SleptMs();
    std::uint16_t result = call();
    return {result, clock_.SleptMs() - before};
  }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  std::string base_;
  std::string info_path_;
};

TEST_F(ShareLockTest, WithoutLockingBothOperationsSucceedAndSaySo) {
  SimulateNoLocking(true);
  EXPECT_FALSE(ShareAvailable());
  File file;
  ASSERT_EQ(file.Open(info_path_, File::Mode::ReadWrite), 0);
  EXPECT_EQ(LockRegion(file, 407, 1), 0);
  UnlockRegion(file, 407, 1);
  EXPECT_THAT(Log(), ElementsAre("Lock - Share Not Detected!", "Unlock - Share Not Detected!"));
}

TEST_F(ShareLockTest, ARangeBeyondTheEndIsHeldAgainstAnotherDescriptor) {
  // Both files belong to this one process. A classic record lock would not conflict with itself
  // here, so the refusal below needs a lock owned by the open file.
  File first, second;
  ASSERT_EQ(first.Open(info_path_, File::Mode::ReadWrite), 0);
  ASSERT_EQ(second.Open(info_path_, File::Mode::ReadWrite), 0);
  using Wait = std::pair<std::uint16_t, std::uint64_t>;
  EXPECT_EQ(Timed([&] { return LockRegion(first, 407, 1); }), Wait(0, 0)) << "a free lock is taken at once";
  // The comparison is exact: the growing pauses must add up to kLockWaitMs, neither stopping short
  // nor running over.
  EXPECT_EQ(Timed([&] { return LockRegion(second, 407, 1); }), Wait(33, kLockWaitMs))
      << "attempts over the whole bounded wait";
  EXPECT_EQ(Timed([&] { return LockRegion(second, 406, 1); }), Wait(0, 0)) << "the neighbouring byte is free";
  UnlockRegion(first, 407, 1);
  EXPECT_EQ(Timed([&] { return LockRegion(second, 407, 1); }), Wait(0, 0));
  // There is one line for each call, not for each attempt: the refused call tried repeatedly and
  // still logged "Locking File" once.
  EXPECT_THAT(Log(), ElementsAre("Locking File", "Locking File", "Locking File", "UnLock File", "Locking File"));
}

// A clock whose nth sleep runs an action, as another process letting go
// while the door waits.
class ActingClock : public FakeClock {
 public:
  void Sleep(unsigned ms) override {
    FakeClock::Sleep(ms);
    // The pause is counted before the action runs. Counting starts at 1, so the default act_at of
    // 0 matches no sleep.
    if (++sleeps_ == act_at && act) act();
  }
  int act_at = 0;
  std::function<void()> act;

 private:
  int sleeps_ = 0;
};

TEST_F(ShareLockTest, ARangeFreedDuringTheWaitIsTakenAtTheNextAttempt) {
  ActingClock clock;
  UseClock(&clock);
  File first, second;
  ASSERT_EQ(first.Open(info_path_, File::Mode::ReadWrite), 0);
  ASSERT_EQ(second.Open(info_path_, File::Mode::ReadWrite), 0);
  ASSERT_EQ(LockRegion(first, 407, 1), 0);
  // The first lock was free and caused no sleep, so the count starts with the second file's wait.
  // The pauses of 1 and 2 ms pass with the byte held, the 4 ms pause ends with the unlock, and the
  // total is 7 ms.
  clock.act_at = 3;
  clock.act = [&] { UnlockRegion(first, 407, 1); };
  EXPECT_EQ(LockRegion(second, 407, 1), 0);
  EXPECT_EQ(clock.SleptMs(), 1u + 2u + 4u) << "three attempts refused after growing pauses, the fourth taken";
}

TEST_F(ShareLockTest, AFailedUnlockIsOnlyLogged) {
  // This file was never opened, so the unlock fails with 6, the DOS number for an invalid handle.
  File closed;
  UnlockRegion(closed, 407, 1);
  EXPECT_THAT(Log(), ElementsAre("UnLock File", "Unlock Error 6"));
}

// How another program holds the message base: with the door's own lock, or
// with a classic record lock as other BBS software does.
enum class Holder { DoorLock, RecordLock };

// Forks a child that holds byte 407 of MSGINFO.BBS until the returned
// descriptor is closed; waits until the lock is in place.
pid_t HoldLockInChild(const std::string& info_path, Holder holder, int* release) {
  // The child sends its one-byte answer through ready. Nothing is ever written to hold: closing
  // its write end is the signal to let go.
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // Without this the child would keep a write end of hold open itself, and its read below would
    // never see the end of the pipe.
    close(hold[1]);
    bool locked = false;
    // The file is opened after the fork because record locks are not inherited and an open file
    // from before it would be shared with the parent. It stays in scope until _exit, since closing
    // it would drop the lock.
    File file;
    if (file.Open(info_path, File::Mode::ReadWrite) == 0) {
      if (holder == Holder::DoorLock) {
        locked = PlatformLockRange(file, 407, 1) == 0;
      } else {
        struct flock request{};
        request.l_type = F_WRLCK;
        request.l_whence = SEEK_SET;
        request.l_start = 407;
        request.l_len = 1;
        locked = fcntl(file.Descriptor(), F_SETLK, &request) == 0;
      }
    }
    char answer = locked ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char ignored;
    (void)!read(hold[0], &ignored, 1);
    // _exit skips the test framework's cleanup and the output buffers copied from the parent. The
    // kernel releases the lock as the process ends.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies early, or a failed fork, ends the read below
  // instead of blocking it, and answer stays 'n'.
  close(ready[1]);
  close(hold[0]);
  char answer = 'n';
  (void)!read(ready[0], &answer, 1);
  close(ready[0]);
  *release = hold[1];
  return answer == 'y' ? child : -1;
}

class LockHeldElsewhere : public ShareLockTest, public ::testing::WithParamInterface<Holder> {};

TEST_P(LockHeldElsewhere, PostIsRefusedAndNothingChanges) {
  PostText[1] = "first\r";
  ASSERT_EQ(PostMsg(1, base_), 0);
  auto before = hudson_test::SnapshotBase(base_);
  int release = -1;
  pid_t child = HoldLockInChild(info_path_, GetParam(), &release);
  ASSERT_GT(child, 0);

  // PostMsg turns the lock's error 33 into its own result 7, and the 33 shows up just in the log.
  // The fake clock keeps the full wait from costing real time.
  EXPECT_EQ(PostMsg(1, base_), 7);
  EXPECT_EQ(hudson_test::SnapshotBase(base_), before);
  EXPECT_THAT(Log(), Contains("Returned 33"));

  // The close must come before waitpid, because the child exits when its read ends. Once waitpid
  // returns the lock is certainly gone, so the next post cannot race with it.
  close(release);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(PostMsg(1, base_), 0) << "the lock is free once the other process lets go";
}

INSTANTIATE_TEST_SUITE_P(Holders, LockHeldElsewhere, ::testing::Values(Holder::DoorLock, Holder::RecordLock),
                         [](const auto& info) {
                           return info.param == Holder::DoorLock ? std::string("DoorLock")
                                                                 : std::string("RecordLock");
                         });

// Several processes post at once; each reports the numbers it was given. A
// post waits for the lock itself: none is tried twice, so a refused one (0)
// shows a lock that no longer waits.
TEST_F(ShareLockTest, ConcurrentPostsGetDistinctConsecutiveNumbers) {
  constexpr int kProcesses = 5;
  constexpr int kPostsEach = 12;
  Session.DebugOn = false;
  UseClock(nullptr);  // the children wait for each other for real
  // All children share this pipe. Two-byte writes are atomic, so numbers do not mix, and 60 of
  // them take 120 bytes, too few to fill the pipe and block a child.
  int numbers[2];
  ASSERT_EQ(pipe(numbers), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    if (child == 0) {
      close(numbers[0]);
      // The child changes its own copies of PostHeader and PostText. Process 0 posts to board 1
      // and process 4 to board 5.
      PostHeader.Board = static_cast<std::uint8_t>(1 + p);
      for (int i = 0; i < kPostsEach; ++i) {
        PostText[1] = "Process " + std::to_string(p) + " post " + std::to_string(i) + "\r";
        std::uint16_t result = PostMsg(1, base_);
        std::uint16_t got = result == 0 ? PostHeader.MsgNum : 0;
        (void)!write(numbers[1], &got, sizeof got);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  // The read loop ends when no write end is left open, so the parent has to close its own first.
  close(numbers[1]);
  std::vector<std::uint16_t> got;
  std::uint16_t number;
  while (read(numbers[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) got.push_back(number);
  close(numbers[0]);
  for (pid_t child : children) waitpid(child, nullptr, 0);

  std::sort(got.begin(), got.end());
  // The expected list is 1 to 60. A number given twice, a gap or a 0 from a refused post makes the
  // sorted lists differ.
  std::vector<std::uint16_t> expected(kProcesses * kPostsEach);
  std::iota(expected.begin(), expected.end(), std::uint16_t{1});
  EXPECT_EQ(got, expected);
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(base_);
  EXPECT_THAT(base.problems, IsEmpty());
  EXPECT_EQ(base.TotalMsgs, kProcesses * kPostsEach);
  // ActiveMsgs counts from 0, so entry p belongs to board p + 1, where process p posted its 12
  // messages.
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(base.ActiveMsgs[p], kPostsEach);
}

}  // namespace
