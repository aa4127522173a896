// A JAM post killed at every change it makes to the area, a torn write
// included: each time the area reads as it was or with the new message
// whole, and the next post cuts back what was left, lands, and leaves the
// area sound.
#include "platform/fakes.h"
#include "msgbase/jam_post.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"
#include "tests/support/kill_points.h"

using namespace vantrell;

namespace {

using jam_test::JamAreaContents;
using jam_test::ReadJamArea;
using ::testing::IsEmpty;

class JamPostKill : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    area_.base = scratch_.path() + "bbsads";
    jam_test::CreateEmptyJamArea(area_.base);
    message_.WhoFrom = "Vantrell BBS-List";
    message_.WhoTo = "All";
    message_.Subject = "Seed";
    message_.Program = "Vantrell 2.0";
    for (int i = 0; i < 2; ++i) {
      message_.Lines = {"Seed " + std::to_string(i) + "\r"};
      ASSERT_EQ(PostJamMsg(message_, area_), kJamPosted);
    }
    message_.Subject = "New board";
    message_.Lines.assign(7, BoundedText<80>(std::string(79, 'k') + "\r"));
  }
  void TearDown() override { UseClock(nullptr); }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  JamArea area_;
  OutgoingMessage message_;
};

// The base header's counters go down before the index record, so a kill
// after them leaves a header that no index record names yet, the next
// message's number in it: the next post finds that leftover, counts the
// active messages again and cuts it back. Killed anywhere, the area reads as
// it was (its counters at most one ahead) or with the new message whole, and
// after the next post it is sound.
TEST_P(JamPostKill, EveryKillEndsInASoundAreaAfterTheNextPost) {
  const bool torn = GetParam();
  const auto seeded = jam_test::SnapshotJamArea(area_.base);
  auto restore = [&] {
    for (const auto& [ext, bytes] : seeded) hudson_test::WriteBytes(area_.base + ext, bytes);
  };
  std::string expected_text;
  for (int i = 0; i < 7; ++i) expected_text += std::string(79, 'k') + "\r";
  const std::vector<std::string> ahead = {"ActiveMsgs 3 but 2 messages not deleted"};
  const std::vector<std::string> torn_index = {".jdx ends in a partial record", ahead[0]};
  int kept_old = 0, kept_new = 0, counters_ahead = 0;
  std::uint64_t points = ForEveryKillPoint(
      [&] { PostJamMsg(message_, area_); },
      [&](std::uint64_t n) {
        SCOPED_TRACE("killed at change " + std::to_string(n));
        JamAreaContents killed = ReadJamArea(area_.base);
        if (killed.messages.size() == 3) {
          ++kept_new;
          EXPECT_EQ(killed.messages.back().text, expected_text);
          EXPECT_THAT(killed.problems, IsEmpty());
        } else {
          ++kept_old;
          EXPECT_EQ(killed.messages.size(), 2u);
          if (killed.active_msgs == 3) ++counters_ahead;
          // A torn index record is what a power cut mid-record leaves.
          EXPECT_EQ(killed.problems, killed.active_msgs == 2 ? std::vector<std::string>{}
                                     : torn && n == 7       ? torn_index
                                                            : ahead);
        }

        message_.Subject = "Next";
        ASSERT_EQ(PostJamMsg(message_, area_), kJamPosted);
        message_.Subject = "New board";
        JamAreaContents next = ReadJamArea(area_.base);
        EXPECT_THAT(next.problems, IsEmpty());
        ASSERT_EQ(next.messages.size(), killed.messages.size() + 1);
        EXPECT_EQ(next.active_msgs, next.messages.size());
        EXPECT_GT(next.mod_counter, killed.mod_counter);
        for (std::size_t i = 0; i < next.messages.size(); ++i) EXPECT_EQ(next.messages[i].number, i + 1);
        EXPECT_EQ(next.messages.back().Subject(), "Next");
        EXPECT_EQ(next.messages.back().text, expected_text);
        // A header the kill left unindexed, whole or torn, was cut back: the
        // new one follows the last indexed one.
        const auto& previous = next.messages[next.messages.size() - 2];
        std::uint64_t previous_end = previous.header_offset + 76;
        for (const auto& [id, data] : previous.subfields) previous_end += 8 + data.size();
        EXPECT_EQ(next.messages.back().header_offset, previous_end);
        restore();
      },
      torn);
  // Text, header, base header and index record, each written and synced.
  EXPECT_EQ(points, 8u);
  // The message counts once its index record is down (a kill at its sync);
  // the counters run ahead from the base header's write (a torn one holds
  // them: they lie in its first bytes) until then.
  EXPECT_EQ(kept_new, 1);
  EXPECT_EQ(counters_ahead, torn ? 3 : 2);
  EXPECT_EQ(kept_old + kept_new, 8);
}

INSTANTIATE_TEST_SUITE_P(Writes, JamPostKill, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Torn" : "Whole"; });

}  // namespace
