// The sample message base shipped in example/msgbase is written by the door's
// own writer from the messages below. To write it again after a change:
//   build/tests/msgbase_sample_base_test --gtest_also_run_disabled_tests \
//       --gtest_filter='*WriteTheShippedSample*'
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "msgbase/post_msg.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

struct SampleMessage {
  std::uint8_t board;
  const char* to;
  const char* from;
  const char* subject;
  const char* date;
  const char* time;
  std::vector<const char*> lines;
};

const std::vector<SampleMessage> kSampleMessages = {
    {1, "All", "Sysop", "Welcome to the message base", "12-01-94", "09:15",
     {"Welcome, and thanks for calling!\r", "\r",
      "This board carries the general discussion of the system. Please keep\r",
      "messages friendly and on topic.\r"}},
    {1, "All", "Sysop", "About the BBS list door", "12-01-94", "09:22",
     {"The BBS list door keeps a shared list of boards in the area.\r",
      "When you add a board there, it is announced here.\r"}},
    {2, "Sysop", "Kim Lee", "Hello", "12-02-94", "18:40", {"Nice board! See you around.\r"}},
};

void WriteSampleBase(const std::string& dir) {
  std::filesystem::remove_all(dir);
  hudson_test::CreateEmptyBase(dir, 1);
  DoorSession saved = Session;
  Session.HostKind = BbsType::RA200;
  Session.DebugOn = false;
  for (const SampleMessage& message : kSampleMessages) {
    PostHeader = MsgHdrRecord{};
    PostHeader.Board = message.board;
    PostHeader.WhoTo = message.to;
    PostHeader.WhoFrom = message.from;
    PostHeader.Subject = message.subject;
    PostHeader.PostDate = message.date;
    PostHeader.PostTime = message.time;
    PostHeader.MsgAttr = 0x40;
    for (std::size_t i = 0; i < message.lines.size(); ++i) PostText[i + 1] = message.lines[i];
    ASSERT_EQ(PostMsg(static_cast<std::uint16_t>(message.lines.size()), dir + "/"), 0);
  }
  Session = saved;
}

const std::string kShipped = std::string(VANTRELL_SOURCE_DIR) + "/example/msgbase";

TEST(SampleBase, ShippedBaseIsConsistent) {
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(kShipped);
  EXPECT_THAT(base.problems, ::testing::IsEmpty());
  EXPECT_EQ(base.TotalMsgs, kSampleMessages.size());
  EXPECT_EQ(base.LowMsg, 1);
}

TEST(SampleBase, ShippedBaseIsWhatTheWriterMakes) {
  hudson_test::ScratchDir scratch;
  WriteSampleBase(scratch.path() + "msgbase");
  EXPECT_EQ(hudson_test::SnapshotBase(scratch.path() + "msgbase"), hudson_test::SnapshotBase(kShipped));
}

TEST(SampleBase, DISABLED_WriteTheShippedSample) { WriteSampleBase(kShipped); }

}  // namespace
