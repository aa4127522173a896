// The sample message base shipped in example/msgbase is written by the door's
// own writer from the messages below. To write it again after a change:
//   build/tests/msgbase_sample_base_test --gtest_also_run_disabled_tests \
//       --gtest_filter='*WriteTheShippedSample*'
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "msgbase/post_msg.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

// Lines carry their own closing return, since the writer joins them as they stand.
struct SampleMessage {
  std::uint8_t board;
  const char* to;
  const char* from;
  const char* subject;
  const char* date;
  const char* time;
  std::vector<const char*> lines;
};

// The order sets the message numbers, 1 to 3. The byte-for-byte test expects each text, with its
// 20-character identification line, to fit one block of 255 characters, and it spells out the
// counts and index records, so a change here must be made there too.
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

// Deletes dir and all it holds before building the base anew.
void WriteSampleBase(const std::string& dir) {
  std::filesystem::remove_all(dir);
  hudson_test::CreateEmptyBase(dir, 1);
  // Session is global, so the caller's copy is kept and put back once the messages are written.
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
    // Entry 0 is left free for the identification line, so the text starts at entry 1.
    for (std::size_t i = 0; i < message.lines.size(); ++i) PostText[i + 1] = message.lines[i];
    ASSERT_EQ(PostMsg(static_cast<std::uint16_t>(message.lines.size()), dir + "/"), 0);
  }
  Session = saved;
}

// Has no closing slash, so file names are added with one in front.
const std::string kShipped = std::string(VANTRELL_SOURCE_DIR) + "/example/msgbase";

TEST(SampleBase, ShippedBaseIsConsistent) {
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(kShipped);
  EXPECT_THAT(base.problems, ::testing::IsEmpty());
  EXPECT_EQ(base.TotalMsgs, kSampleMessages.size());
  EXPECT_EQ(base.LowMsg, 1);
}

// Compares whole files, so a change to the writer or to the messages fails here until the shipped
// sample is written again.
TEST(SampleBase, ShippedBaseIsWhatTheWriterMakes) {
  hudson_test::ScratchDir scratch;
  WriteSampleBase(scratch.path() + "msgbase");
  EXPECT_EQ(hudson_test::SnapshotBase(scratch.path() + "msgbase"), hudson_test::SnapshotBase(kShipped));
}

// Record bytes written from the Hudson format itself, not by the writer.
std::string Word(std::uint16_t value) {
  // Low byte first: 258 gives the bytes 2 and 1.
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
// A length byte, the text, then zeros up to max + 1 bytes. Pascal("All", 35) is 3, the three
// letters and 32 zeros. The text must not be longer than max, or the length byte would not match
// the cut field.
std::string Pascal(std::string_view text, std::size_t max) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(max + 1, '\0');
  return field;
}
// A MSGHDR.BBS record: MsgNum, PrevReply, NextReply, TimesRead, StartBlock,
// NumBlocks, four net and node words, two zone bytes, Cost, MsgAttr, NetAttr,
// Board, then PostTime, PostDate, WhoTo, WhoFrom and Subject.
std::string Header(std::uint16_t number, std::uint16_t start_block, const SampleMessage& m) {
  std::string record = Word(number) + Word(0) + Word(0) + Word(0) + Word(start_block) + Word(1);
  record += Word(0) + Word(0) + Word(0) + Word(0) + std::string(2, '\0') + Word(0);
  // The length is given because the second byte is zero and would otherwise end the string. The
  // fields up to the board take 27 bytes and the five strings 160, which makes the 187 of a
  // record.
  record += std::string("\x40\0", 2) + static_cast<char>(m.board);
  return record + Pascal(m.time, 5) + Pascal(m.date, 8) + Pascal(m.to, 35) + Pascal(m.from, 35) +
         Pascal(m.subject, 72);
}

TEST(SampleBase, ShippedBaseHoldsItsMessagesByteForByte) {
  // Lowest and highest number, total, then the counts of boards 1 and 2. The remaining boards are
  // zero: three words and 200 boards of two bytes make 406.
  std::string info = Word(1) + Word(3) + Word(3) + Word(2) + Word(1);
  info.resize(406, '\0');
  std::string headers, texts;
  for (std::uint16_t i = 0; i < kSampleMessages.size(); ++i) {
    headers += Header(static_cast<std::uint16_t>(i + 1), i, kSampleMessages[i]);
    std::string text = "\x01PID: Morrix 4.1/bA\r";
    for (const char* line : kSampleMessages[i].lines) text += line;
    texts += Pascal(text, 255);  // one 256-byte block each
  }
  EXPECT_EQ(hudson_test::ReadBytes(kShipped + "/MSGINFO.BBS"), info);
  EXPECT_EQ(hudson_test::ReadBytes(kShipped + "/MSGIDX.BBS"), std::string("\1\0\1\2\0\1\3\0\2", 9));
  EXPECT_EQ(hudson_test::ReadBytes(kShipped + "/MSGTOIDX.BBS"), Pascal("All", 35) + Pascal("All", 35) + Pascal("Sysop", 35));
  EXPECT_EQ(hudson_test::ReadBytes(kShipped + "/MSGHDR.BBS"), headers);
  EXPECT_EQ(hudson_test::ReadBytes(kShipped + "/MSGTXT.BBS"), texts);
}

// gtest skips tests with this prefix unless asked, which keeps an ordinary run from overwriting
// the shipped files.
TEST(SampleBase, DISABLED_WriteTheShippedSample) { WriteSampleBase(kShipped); }

}  // namespace
