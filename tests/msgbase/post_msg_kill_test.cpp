// A post killed at every change it makes to the base, a torn write included:
// each time the base reads as it was or with the new message whole, and the
// next post cuts back what was left and lands.
#include "platform/fakes.h"
#include "msgbase/post_msg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/kill_points.h"

using namespace vantrell;

namespace {

using hudson_test::HudsonBase;
using hudson_test::PastCounts;
using hudson_test::ReadHudsonBase;
using ::testing::IsEmpty;

const std::string kIdLine = "\x01PID: Morrix 4.1/bA\r";

// Whether the write stopped is torn, and how many messages the base holds
// (none: the first post of a new base is the one killed).
struct KillCase {
  bool torn;
  int seeded;
};

class PostMsgKill : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    Session.HostKind = BbsType::RA200;
    base_ = scratch_.path() + "base/";
    hudson_test::CreateEmptyBase(base_);
    PostHeader = MsgHdrRecord{};
    PostHeader.WhoTo = "All";
    PostHeader.Subject = "Seed";
    for (int board = 1; board <= GetParam().seeded; ++board) {
      PostHeader.Board = static_cast<std::uint8_t>(board);
      PostText[1] = "Seed\r";
      ASSERT_EQ(PostMsg(1, base_), 0);
    }
  }
  void TearDown() override { UseClock(nullptr); }

  // A post of three blocks to board 2, from the addressee's name to the text.
  std::uint16_t Prepare(const std::string& who_to) {
    PostHeader = MsgHdrRecord{};
    PostHeader.Board = 2;
    PostHeader.WhoTo = who_to;
    PostHeader.Subject = "New board";
    for (int line = 1; line <= 7; ++line) PostText[line] = std::string(79, static_cast<char>('a' + line)) + "\r";
    return 7;
  }
  std::string TextOf(std::uint16_t lines) {
    std::string text = kIdLine;
    for (int line = 1; line <= lines; ++line) text += PostText[line].str();
    return text;
  }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  std::string base_;
};

TEST_P(PostMsgKill, EveryKillLeavesASoundBaseThatTakesTheNextPost) {
  const bool torn = GetParam().torn;
  const int seeded = GetParam().seeded;
  const auto snapshot = hudson_test::SnapshotBase(base_);
  auto restore = [&] {
    for (const auto& [name, bytes] : snapshot) hudson_test::WriteBytes(base_ + name, bytes);
  };
  int kept_old = 0, kept_new = 0;
  std::uint64_t points = ForEveryKillPoint(
      [&] { PostMsg(Prepare("Killed"), base_); },
      [&](std::uint64_t n) {
        SCOPED_TRACE("killed at change " + std::to_string(n));
        HudsonBase killed = ReadHudsonBase(base_, PastCounts::Ignored);
        EXPECT_THAT(killed.problems, IsEmpty());
        const std::uint16_t lines = Prepare("Killed");
        if (killed.TotalMsgs == seeded + 1) {
          ++kept_new;
          EXPECT_EQ(killed.TextOf(killed.headers.back()), TextOf(lines));
        } else {
          ++kept_old;
          EXPECT_EQ(killed.TotalMsgs, seeded);
        }

        ASSERT_EQ(PostMsg(Prepare("Next"), base_), 0);
        HudsonBase next = ReadHudsonBase(base_);
        EXPECT_THAT(next.problems, IsEmpty());
        EXPECT_EQ(next.TotalMsgs, killed.TotalMsgs + 1);
        EXPECT_EQ(next.addressees.back(), "Next");
        EXPECT_EQ(next.TextOf(next.headers.back()), TextOf(lines));
        EXPECT_EQ(next.ActiveMsgs[1], next.TotalMsgs - (seeded > 0 ? 1 : 0));
        restore();
      },
      torn);
  // Three blocks, a header, two index records, four syncs, the counters and
  // their sync.
  EXPECT_EQ(points, 12u);
  // Only a kill after the counters are written finds the message counted; a
  // torn write of them already holds every changed word (the counters of
  // board 2 lie in the first half of the record; the whole record lies in
  // one disk sector, which a disk writes whole).
  EXPECT_EQ(kept_new, torn ? 2 : 1);
  EXPECT_EQ(kept_old + kept_new, 12);
}

INSTANTIATE_TEST_SUITE_P(Writes, PostMsgKill,
                         ::testing::Values(KillCase{false, 2}, KillCase{true, 2}, KillCase{false, 0},
                                           KillCase{true, 0}),
                         [](const auto& info) {
                           return std::string(info.param.torn ? "Torn" : "Whole") +
                                  (info.param.seeded > 0 ? "" : "IntoANewBase");
                         });

}  // namespace
