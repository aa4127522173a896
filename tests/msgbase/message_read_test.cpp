// The JAM and Hudson readers against bases the writers filled: what comes
// back of each message, the pointer and the filter, what a post under way or
// a crash left, and damage passed over or refused.
#include "platform/fakes.h"
#include "msgbase/jam_read.h"
#include "msgbase/hudson_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "msgbase/hudson_layout.h"
#include "msgbase/jam_layout.h"
#include "msgbase/jam_post.h"
#include "msgbase/post_msg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"

using namespace vantrell;

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Bases are filled through the program's own writers and read back with ReadJamMessages and
// ReadHudsonMessages. Either returns a batch: the messages, the highest number reached, problems
// with single messages, and an error when the base as a whole cannot be read. The fixture keeps an
// empty JAM area and an empty Hudson base side by side for PostJam and PostHudson to fill. Tests
// then hold locks, add leftovers or damage bytes, and read again. Numbers reduces a batch to its
// message numbers in order, which shows at once what came back and what was passed over.
std::vector<std::uint32_t> Numbers(const MessageBatch& batch) {
  std::vector<std::uint32_t> numbers;
  for (const StoredMessage& message : batch.messages) numbers.push_back(message.number);
  return numbers;
}

class MessageReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    Session.HostKind = BbsType::RA200;
    jam_.base = scratch_.path() + "sbl";
    jam_test::CreateEmptyJamArea(jam_.base);
    hudson_ = scratch_.path() + "base/";
    hudson_test::CreateEmptyBase(hudson_);
  }
  void TearDown() override {
    // The lock setting and the clock outlive the fixture, so both go back here. The bases are not
    // checked, and a test may leave them damaged.
    SimulateNoLocking(false);
    UseClock(nullptr);
  }

  void PostJam(std::string_view to, std::string_view subject, std::string_view msgid = {}) {
    OutgoingMessage message;
    message.WhoFrom = "Ada Marlowe";
    message.WhoTo = to;
    message.Subject = subject;
    message.Program = "Vantrell 2.0";
    message.MsgId = msgid;
    // The address goes along only with a message id, so a post without one gives the reader a
    // message with no origin to report.
    if (!msgid.empty()) message.OriginAddress = "1:234/567";
    // The middle line starts with byte 1, the mark of a kludge, and must come back apart from the
    // text. Its literal is split because "\x01C" would be read as one longer hex escape.
    message.Lines = {"Name:          " + std::string(subject) + "\r", "\x01" "CHRS: CP437 2\r", "second line\r"};
    ASSERT_EQ(PostJamMsg(message, jam_), kJamPosted);
  }

  void PostHudson(std::uint8_t board, std::string_view subject, std::string_view kludge = {}) {
    // PostHeader and PostText are globals that PostMsg reads. The header is cleared so that
    // nothing of an earlier post stays in it; old text entries may remain, since PostMsg is told
    // how many to take.
    PostHeader = MsgHdrRecord{};
    PostHeader.Board = board;
    PostHeader.WhoTo = "SBL";
    PostHeader.WhoFrom = "Rex Tinker";
    PostHeader.Subject = subject;
    PostHeader.PostDate = "11-05-24";
    PostHeader.PostTime = "09:30";
    PostHeader.OrigZone = 2;
    PostHeader.OrigNet = 250;
    PostHeader.OrigNode = 10;
    std::uint16_t lines = 0;
    // Entries count from 1, so the index is raised before each use and ends as the number of
    // lines: five without a kludge, six with one.
    if (!kludge.empty()) PostText[++lines] = std::string(kludge) + "\r";
    PostText[++lines] = "Name:          " + std::string(subject) + "\r";
    // 240 characters in three entries, across the first block's end.
    for (int i = 0; i < 3; ++i) PostText[++lines] = std::string(80, 'x');
    PostText[++lines] = "\r";
    ASSERT_EQ(PostMsg(lines, hudson_), 0);
  }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  JamArea jam_;
  std::string hudson_;
};

TEST_F(MessageReadTest, JamMessagesComeBackWithHeaderKludgesAndText) {
  PostJam("SBL", "Quiet Harbor BBS", "1:234/567 0000abcd");
  PostJam("All", "Other");
  PostJam("sbl", "Copper Kettle");

  const MessageBatch all = ReadJamMessages(jam_.base, {});
  EXPECT_EQ(all.error, "");
  EXPECT_THAT(all.problems, IsEmpty());
  // With an empty request every message comes back, deleted by no filter and starting from the
  // first number.
  ASSERT_THAT(Numbers(all), ElementsAre(1, 2, 3));
  EXPECT_EQ(all.highest, 3u);
  const StoredMessage& first = all.messages[0];
  EXPECT_EQ(first.from, "Ada Marlowe");
  EXPECT_EQ(first.to, "SBL");
  EXPECT_EQ(first.subject, "Quiet Harbor BBS");
  EXPECT_EQ(first.origin_address, "1:234/567");
  EXPECT_EQ(first.msgid, "1:234/567 0000abcd");
  EXPECT_TRUE(first.local);
  EXPECT_THAT(first.kludges, Contains("MSGID: 1:234/567 0000abcd"));
  // The id and program were stored as header subfields, CHRS as a line of the text. The reader
  // brings them together in one list, and the text below no longer holds the CHRS line.
  EXPECT_THAT(first.kludges, Contains("PID: Vantrell 2.0"));
  EXPECT_THAT(first.kludges, Contains("CHRS: CP437 2"));
  EXPECT_EQ(first.text, "Name:          Quiet Harbor BBS\rsecond line\r");
  EXPECT_EQ(all.messages[1].origin_address, "");

  // After the pointer only, and the filter sees headers before any text.
  ReadRequest request;
  // The pointer is exclusive: message 1 is left out although the filter would take it, and message
  // 2 is addressed to "All", so 3 alone remains.
  request.after = 1;
  request.want = [](const StoredMessage& header) { return header.to == "SBL" || header.to == "sbl"; };
  const MessageBatch later = ReadJamMessages(jam_.base, request);
  EXPECT_THAT(Numbers(later), ElementsAre(3));
  EXPECT_EQ(later.highest, 3u);
  request.after = 3;
  EXPECT_THAT(ReadJamMessages(jam_.base, request).messages, IsEmpty());
  // Clears the pointer and the filter too; otherwise the limit would be tried on what they let
  // through.
  request = {};
  request.limit = 2;
  // The highest number stops where the limit did, at 2 of 3, so a caller that passes it on as the
  // next pointer still gets message 3.
  EXPECT_EQ(ReadJamMessages(jam_.base, request).highest, 2u);
}

TEST_F(MessageReadTest, JamReaderWaitsOutAPostAndSkipsACrashsLeftovers) {
  PostJam("SBL", "Quiet Harbor BBS");
  // A post under way holds the area's byte: the reader gets nothing half
  // written but the lock's refusal once its wait is over.
  File holder;
  ASSERT_EQ(holder.Open(jam_.base + ".jhr", File::Mode::ReadWrite), 0);
  // The same byte a post locks. The reader has to take it as well, or it could see a header whose
  // index record is still to come.
  ASSERT_EQ(PlatformLockRange(holder, 0, 1), 0);
  const MessageBatch locked = ReadJamMessages(jam_.base, {});
  EXPECT_THAT(locked.error, HasSubstr("locked"));
  EXPECT_THAT(locked.messages, IsEmpty());
  ASSERT_EQ(PlatformUnlockRange(holder, 0, 1), 0);
  holder.Close();

  // A crash left a header and text without their index record, and half an
  // index record: neither is a message yet.
  std::string jhr = hudson_test::ReadBytes(jam_.base + ".jhr");
  // Skips the base header, so the copy appended is message 1's header with its subfields. Reading
  // by the index must not find it a second time.
  hudson_test::WriteBytes(jam_.base + ".jhr", jhr + jhr.substr(kJamBaseHeaderSize));
  hudson_test::WriteBytes(jam_.base + ".jdx", hudson_test::ReadBytes(jam_.base + ".jdx") + "\x10\x20\x30");
  EXPECT_THAT(Numbers(ReadJamMessages(jam_.base, {})), ElementsAre(1));
}

// A damaged base gives a problem per message or an error, never a crash.
TEST_F(MessageReadTest, DamagedJamAreasArePassedOverOrRefused) {
  struct Damage {
    const char* what;
    // Works on copies of the three files in memory, so a case can damage one of them or several
    // together.
    std::function<void(std::string& jhr, std::string& jdt, std::string& jdx)> apply;
    std::size_t messages_left;
    const char* expected;  // in the error or a problem
  };
  // Offset 12 of .jdx is message 2's header offset: 0x0FFFFFFF lies past the file, and 0x0401 is
  // 1025, one byte into message 1's header, where no signature starts. Cutting 5 bytes of text
  // hurts message 2, the last one. The 0x7F goes into the top byte of message 1's subfield length,
  // so there message 2 survives.
  const Damage damages[] = {
      {"not JAM", [](std::string& jhr, std::string&, std::string&) { jhr[0] = 'X'; }, 0, "not a JAM area"},
      {"index past headers",
       [](std::string&, std::string&, std::string& jdx) { jdx.replace(12, 4, "\xff\xff\xff\x0f", 4); }, 1,
       "past the header file"},
      {"no header at index",
       [](std::string&, std::string&, std::string& jdx) { jdx.replace(12, 4, "\x01\x04\x00\x00", 4); }, 1,
       "no message header"},
      {"text past file", [](std::string&, std::string& jdt, std::string&) { jdt.resize(jdt.size() - 5); }, 1,
       "text lies past"},
      {"subfields past bound",
       [](std::string& jhr, std::string&, std::string&) { jhr.replace(jhr.size() - 1, 1, "x"); jhr[1024 + 8 + 3] = '\x7f'; }, 1,
       "subfields"},
  };
  PostJam("SBL", "One");
  PostJam("SBL", "Two");
  const auto clean = jam_test::SnapshotJamArea(jam_.base);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Fresh copies for each case; otherwise the first case's broken signature would hide all the
    // later ones.
    std::string jhr = clean.at(".jhr"), jdt = clean.at(".jdt"), jdx = clean.at(".jdx");
    damage.apply(jhr, jdt, jdx);
    hudson_test::WriteBytes(jam_.base + ".jhr", jhr);
    hudson_test::WriteBytes(jam_.base + ".jdt", jdt);
    hudson_test::WriteBytes(jam_.base + ".jdx", jdx);
    const MessageBatch batch = ReadJamMessages(jam_.base, {});
    EXPECT_THAT(batch.messages, SizeIs(damage.messages_left));
    // A refused area speaks through the error and a skipped message through a problem. Joining
    // them lets one expectation serve both kinds of case.
    std::string said = batch.error;
    for (const std::string& problem : batch.problems) said += problem;
    EXPECT_THAT(said, HasSubstr(damage.expected));
  }
  EXPECT_THAT(ReadJamMessages(scratch_.path() + "none", {}).error, HasSubstr("cannot be opened"));
}

TEST_F(MessageReadTest, HudsonBoardMessagesComeBackWithTheirOrigin) {
  PostHudson(3, "Copper Kettle");
  PostHudson(4, "Elsewhere");
  PostHudson(3, "Pixel Pantry", "\x01MSGID: 1:999/101.2 12345678");

  const MessageBatch batch = ReadHudsonMessages(hudson_, 3, {});
  EXPECT_EQ(batch.error, "");
  // Numbers run through the whole base and not per board: the post to board 4 took number 2, which
  // leaves 1 and 3 for board 3.
  ASSERT_THAT(Numbers(batch), ElementsAre(1, 3));
  EXPECT_EQ(batch.highest, 3u);
  const StoredMessage& first = batch.messages[0];
  EXPECT_EQ(first.from, "Rex Tinker");
  EXPECT_EQ(first.to, "SBL");
  EXPECT_EQ(first.subject, "Copper Kettle");
  // The Hudson header holds the date as month-day-year with two digits, "11-05-24"; the reader
  // turns it into a full date and adds the seconds the header lacks.
  EXPECT_EQ(first.written, "2024-11-05 09:30:00");
  // Put together from the header's zone, net and node, since this message has no MSGID line to
  // take the address from.
  EXPECT_EQ(first.origin_address, "2:250/10");
  EXPECT_THAT(first.kludges, ElementsAre("PID: Morrix 4.1/bA"));
  // The text runs across blocks whole, without the identification line.
  EXPECT_EQ(first.text, "Name:          Copper Kettle\r" + std::string(240, 'x') + "\r");
  // The MSGID names the point the header's fields cannot.
  EXPECT_EQ(batch.messages[1].origin_address, "1:999/101.2");
  EXPECT_EQ(batch.messages[1].msgid, "1:999/101.2 12345678");

  ReadRequest request;
  request.after = 1;
  EXPECT_THAT(Numbers(ReadHudsonMessages(hudson_, 3, request)), ElementsAre(3));
}

TEST_F(MessageReadTest, HudsonReaderSeesOnlyWhatMsgInfoCounts) {
  PostHudson(1, "Counted");
  // An unfinished post's records past the counts are not a message.
  for (const RecordLayout* layout : {&kMsgIdxLayout, &kMsgHdrLayout}) {
    const std::string path = hudson_ + std::string(layout->file);
    const std::string bytes = hudson_test::ReadBytes(path);
    // Doubling the file gives two records where MSGINFO still counts one. The index and header
    // files are both extended, so their agreement cannot give the extra record away.
    hudson_test::WriteBytes(path, bytes + bytes);
  }
  EXPECT_THAT(Numbers(ReadHudsonMessages(hudson_, 1, {})), ElementsAre(1));

  File holder;
  ASSERT_EQ(holder.Open(hudson_ + "MSGINFO.BBS", File::Mode::ReadWrite), 0);
  // The Hudson lock is one byte at offset 407 of MSGINFO.BBS, unlike JAM's byte 0. The reader must
  // respect the same byte the test holds.
  ASSERT_EQ(PlatformLockRange(holder, 407, 1), 0);
  EXPECT_THAT(ReadHudsonMessages(hudson_, 1, {}).error, HasSubstr("locked"));
  PlatformUnlockRange(holder, 407, 1);
}

TEST_F(MessageReadTest, DamagedHudsonBasesArePassedOverOrRefused) {
  PostHudson(1, "One");
  PostHudson(1, "Two");
  // The index shorter than the count is an error; a header that disagrees
  // with the index, or text past the file, a problem.
  const std::string idx = hudson_test::ReadBytes(hudson_ + "MSGIDX.BBS");
  hudson_test::WriteBytes(hudson_ + "MSGIDX.BBS", idx.substr(0, kMsgIdxSize));
  EXPECT_THAT(ReadHudsonMessages(hudson_, 1, {}).error, HasSubstr("fewer records"));
  std::string renumbered = idx;
  // The first byte of the second index record is the low byte of its message number. The index now
  // says 9 where the header says 2; message 1 must still come back.
  renumbered[kMsgIdxSize] = 9;
  hudson_test::WriteBytes(hudson_ + "MSGIDX.BBS", renumbered);
  MessageBatch batch = ReadHudsonMessages(hudson_, 1, {});
  EXPECT_THAT(Numbers(batch), ElementsAre(1));
  EXPECT_THAT(batch.problems, ElementsAre(HasSubstr("disagree")));
  // Restores the good index first, so that the next problem can come from the text file alone.
  hudson_test::WriteBytes(hudson_ + "MSGIDX.BBS", idx);
  const std::string txt = hudson_test::ReadBytes(hudson_ + "MSGTXT.BBS");
  // Drops the last text block, which belongs to message 2 as the later post; message 1's blocks
  // lie before it and stay readable.
  hudson_test::WriteBytes(hudson_ + "MSGTXT.BBS", txt.substr(0, txt.size() - kMsgTxtSize));
  batch = ReadHudsonMessages(hudson_, 1, {});
  EXPECT_THAT(Numbers(batch), ElementsAre(1));
  EXPECT_THAT(batch.problems, ElementsAre(HasSubstr("past MSGTXT")));
  EXPECT_THAT(ReadHudsonMessages(hudson_, 0, {}).error, HasSubstr("not one of 1 to 200"));
}

}  // namespace
