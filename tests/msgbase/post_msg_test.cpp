/*
 * Runs PostMsg on a Hudson message base in a scratch directory and reads the files back to judge
 * the result. Input goes through the globals Session, PostHeader and PostText, which the fixture
 * resets before a test; the outcome comes back as a result code, as file contents and as the lines
 * of the debug trace. Seeding puts finished messages in the base and then drops the trace, so what
 * a test reads there belongs to its own post. The parameterised suites cover block cutting,
 * refusals and injected file failures, the last two comparing snapshots of the files around the
 * failed post.
 */
#include "platform/fakes.h"
#include "msgbase/post_msg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "msgbase/hudson_layout.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

using hudson_test::CreateEmptyBase;
using hudson_test::HudsonBase;
using hudson_test::ReadHudsonBase;
using hudson_test::SnapshotBase;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Contains;
using ::testing::Not;

// Twenty characters, the leading control byte and closing return included. PostMsg puts this line
// in PostText[0], ahead of the caller's lines, so a post of zero lines still has a text of 20
// characters and takes one block.
const std::string kIdLine = "\x01PID: Morrix 4.1/bA\r";

// Gives a test an empty base, a header filled in for board 1 and a clock it can question. The
// parameterised suites below derive from it, so a change to these defaults reaches them too.
class PostMsgTest : public ::testing::Test {
 protected:
  // The session, header and text table are globals that outlive a test, so they are set afresh
  // here; a line left by an earlier test could otherwise end up in a message.
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    // Log() depends on this: the trace is what shows the order of steps and whether the lock was
    // taken and given back.
    Session.DebugOn = true;
    Session.HostKind = BbsType::RA200;
    // Ends in a slash because file names are joined straight onto it, as in base_ + "MSGINFO.BBS".
    base_ = scratch_.path() + "base/";
    CreateEmptyBase(base_);
    PostHeader = MsgHdrRecord{};
    PostHeader.Board = 1;
    PostHeader.WhoTo = "All";
    PostHeader.WhoFrom = "Vantrell BBS-List";
    PostHeader.Subject = "Hello";
    PostHeader.PostDate = "01-08-94";
    PostHeader.PostTime = "12:00";
    PostHeader.MsgAttr = 0x40;
    for (auto& line : PostText) line.clear();
  }

  // The fault hook, the locking switch and the clock pointer are global as well. The clock must be
  // unhooked here, since clock_ is a member and is destroyed with the fixture.
  void TearDown() override {
    SetFileFault({});
    SimulateNoLocking(false);
    UseClock(nullptr);
  }

  // Fills PostText[1..] with characters so the whole text, identification
  // line included, is total characters long; returns the line count.
  std::uint16_t TextOfLength(std::size_t total) {
    // total must be at least 20, the length of the identification line; anything less would wrap
    // this unsigned subtraction round to a huge count.
    std::size_t left = total - kIdLine.size();
    std::uint16_t lines = 0;
    while (left > 0) {
      // Lines hold at most 80 characters. A total of 300 leaves 280 to fill, which gives lines of
      // 80, 80, 80 and 40 and a return value of 4.
      std::size_t take = std::min<std::size_t>(left, 80);
      PostText[++lines] = std::string(take, static_cast<char>('a' + lines % 26));
      left -= take;
    }
    return lines;
  }

  // Posts count messages of one line each to the given board.
  void Seed(int count, std::uint8_t board = 1) {
    // The board is put back after seeding, so a test can seed one board and then post to the one
    // its header already names.
    std::uint8_t saved = PostHeader.Board;
    PostHeader.Board = board;
    for (int i = 0; i < count; ++i) {
      // With the identification line this makes 35 characters, so a seeded message fills exactly
      // one 256-byte block. The block numbers and file sizes in later tests count on that.
      PostText[1] = "Seed message " + std::to_string(i) + "\r";
      ASSERT_EQ(PostMsg(1, base_), 0);
    }
    PostHeader.Board = saved;
    // Drops the trace of the seeding posts. Without this, the check that a refused post never
    // locked the base would find the lock lines of the seeds.
    std::filesystem::remove(scratch_.path() + "DEBUG1.MXD");
  }

  std::vector<std::string> Log() { return hudson_test::DebugMessages(scratch_.path(), "1"); }

  // Reports problems with EXPECT and not ASSERT, so the caller still gets the base and its own
  // checks run as well.
  HudsonBase ConsistentBase() {
    HudsonBase base = ReadHudsonBase(base_);
    EXPECT_THAT(base.problems, IsEmpty());
    return base;
  }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  std::string base_;
};

// Zero lines is a valid post whose text is the identification line alone. PostMsg also leaves its
// results in the globals: the line in PostText[0] and the number it gave in PostHeader.MsgNum.
TEST_F(PostMsgTest, FirstMessageOfAnEmptyBase) {
  ASSERT_EQ(PostMsg(0, base_), 0);

  HudsonBase base = ConsistentBase();
  EXPECT_EQ(base.HighMsg, 1);
  EXPECT_EQ(base.TotalMsgs, 1);
  // ActiveMsgs counts from zero while boards count from one, so entry 0 belongs to board 1.
  EXPECT_EQ(base.ActiveMsgs[0], 1);
  ASSERT_EQ(base.headers.size(), 1u);
  const MsgHdrRecord& header = base.headers[0];
  EXPECT_EQ(header.MsgNum, 1);
  EXPECT_EQ(header.StartBlock, 0);
  EXPECT_EQ(header.NumBlocks, 1);
  EXPECT_EQ(header.Board, 1);
  EXPECT_EQ(header.MsgAttr, 0x40);
  EXPECT_EQ(header.WhoFrom.view(), "Vantrell BBS-List");
  EXPECT_EQ(header.Subject.view(), "Hello");
  EXPECT_EQ(header.PostDate.view(), "01-08-94");
  EXPECT_EQ(header.PostTime.view(), "12:00");
  EXPECT_EQ(base.TextOf(header), kIdLine);
  EXPECT_EQ(base.addressees[0], "All");
  EXPECT_EQ(PostText[0].view(), kIdLine);
  EXPECT_EQ(PostHeader.MsgNum, 1);
}

// The whole trace of a post into a base that already holds a message: the
// text, header and indexes first, MSGINFO.BBS's counters last.
TEST_F(PostMsgTest, TraceOfAPost) {
  Seed(1);
  PostText[1] = "Line\r";
  // Taken after the seeding so that only pauses made by the traced post are compared. ElementsAre
  // then pins the exact lines and their order; a trace line added to PostMsg must be added here
  // too.
  const std::uint64_t slept = clock_.SleptMs();
  ASSERT_EQ(PostMsg(1, base_), 0);
  EXPECT_EQ(clock_.SleptMs(), slept) << "no pause while the base is locked, the trace on";
  EXPECT_THAT(Log(), ElementsAre("Message Base Location : " + base_,
                                 "Locking Message Base",
                                 "Locking File",
                                 "Returned 0",
                                 "Assigning and Opening Message Base Files",
                                 "Hdr Records : 1",
                                 "MsgInfo Says # msgs is 1",
                                 "New Msg Number is 2",
                                 "Seek MsgHdr",
                                 "Read MsgHdr",
                                 "Seek MsgTxt",
                                 "Gather and write message text",
                                 "Writing Text",
                                 "Seek HDR",
                                 "Write HDR",
                                 "Seek MsgIdx",
                                 "Write MsgIdx",
                                 "Seek IDX",
                                 "Write IDX",
                                 "Seeking MsgInfo.BBS",
                                 "Writing MsgInfo.BBS",
                                 "Ok",
                                 "Unlocking Message Base",
                                 "UnLock File",
                                 "Finished PostMsg Function"));
}

// A text length, identification line included, and the length bytes expected of the blocks it is
// cut into.
struct BlockCase {
  std::size_t total_characters;
  std::vector<int> block_lengths;
};

// PostMsgTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base class.
class PostMsgBlocks : public PostMsgTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PostMsgBlocks, TextIsCutIntoWholeBlocks) {
  Seed(2);
  // Taken before posting: the new text must start right after the blocks already there, which is
  // block 2 after two seeded messages.
  std::size_t blocks_before = ReadHudsonBase(base_).blocks.size();
  std::uint16_t lines = TextOfLength(GetParam().total_characters);
  ASSERT_EQ(PostMsg(lines, base_), 0);

  HudsonBase base = ConsistentBase();
  const MsgHdrRecord& header = base.headers.back();
  EXPECT_EQ(header.StartBlock, blocks_before);
  std::vector<int> lengths;
  // The first byte of a block is its length, as in a Pascal string, which is why a 256-byte block
  // carries at most 255 characters.
  for (std::size_t b = header.StartBlock; b < base.blocks.size(); ++b) lengths.push_back(base.blocks[b][0]);
  EXPECT_THAT(lengths, ElementsAreArray(GetParam().block_lengths));
  EXPECT_EQ(header.NumBlocks, GetParam().block_lengths.size());
  std::string expected = kIdLine;
  for (std::uint16_t line = 1; line <= lines; ++line) expected += PostText[line].str();
  EXPECT_EQ(base.TextOf(header), expected);
}

// The cases sit on the edges of a block. 20 is the identification line alone; 255 fills one block
// and 256 spills one character into a second; 510 fills two and must not add an empty third; 600
// gives 255 + 255 + 90.
INSTANTIATE_TEST_SUITE_P(Lengths, PostMsgBlocks,
                         ::testing::Values(BlockCase{20, {20}}, BlockCase{255, {255}},
                                           BlockCase{256, {255, 1}}, BlockCase{510, {255, 255}},
                                           BlockCase{600, {255, 255, 90}}));

TEST_F(PostMsgTest, PostToBoardSevenCountsOnlyThatBoard) {
  Seed(2, 3);
  MsgInfoImage info{};
  std::string bytes = hudson_test::ReadBytes(base_ + "MSGINFO.BBS");
  std::copy(bytes.begin(), bytes.end(), info.begin());
  // Set to a known value by hand so the check below can tell that a post carries the low message
  // number through unchanged.
  SetInfoWord(info, InfoField::LowMsg, 1);
  hudson_test::WriteBytes(base_ + "MSGINFO.BBS", std::string(info.begin(), info.end()));

  PostHeader.Board = 7;
  ASSERT_EQ(PostMsg(0, base_), 0);

  HudsonBase base = ConsistentBase();
  EXPECT_EQ(base.LowMsg, 1);
  EXPECT_EQ(base.HighMsg, 3);
  EXPECT_EQ(base.TotalMsgs, 3);
  // Board 7 gains its first message while board 3 keeps its two, yet the new message is number 3:
  // numbers run through the whole base and not per board.
  EXPECT_EQ(base.ActiveMsgs[6], 1);
  EXPECT_EQ(base.ActiveMsgs[2], 2);
  EXPECT_EQ(base.index.back().MsgNum, 3);
  EXPECT_EQ(base.index.back().Board, 7);
  EXPECT_EQ(base.headers.back().MsgNum, 3);
  EXPECT_EQ(base.headers.back().Board, 7);
}

// The caller claims 500 lines but only 210 are used, so the text is 20 + 2 * 210 = 440 characters.
TEST_F(PostMsgTest, MoreThan210LinesStopAtTheTable) {
  for (std::size_t line = 1; line <= 210; ++line) PostText[line] = "x\r";
  ASSERT_EQ(PostMsg(500, base_), 0);
  HudsonBase base = ConsistentBase();
  EXPECT_EQ(base.TextOf(base.headers[0]).size(), kIdLine.size() + 2 * 210);
}

// Ways a post is refused before any file is written; each leaves the base as it was.
struct RefusalCase {
  std::string name;
  std::function<void(const std::string& base)> arrange;
  std::uint16_t result;
  bool locks;  // whether the refusal comes after the lock was taken
};

class PostMsgRefusal : public PostMsgTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PostMsgRefusal, LeavesEveryFileAlone) {
  Seed(2);
  GetParam().arrange(base_);
  // Taken after the damage is done, so the test proves that the refused post neither repaired nor
  // worsened the files.
  auto before = SnapshotBase(base_);
  EXPECT_EQ(PostMsg(0, base_), GetParam().result);
  EXPECT_EQ(SnapshotBase(base_), before);
  // Refusals before the lock must leave no lock line in the trace; those found under the lock must
  // show that it was released.
  if (GetParam().locks)
    EXPECT_THAT(Log(), Contains("UnLock File"));
  else
    EXPECT_THAT(Log(), Not(Contains("Locking Message Base")));
}

// Changes one counter and leaves the others as they are, which makes MSGINFO.BBS disagree with the
// files it counts.
void SetInfo(const std::string& base, InfoField field, std::uint16_t value) {
  std::string bytes = hudson_test::ReadBytes(base + "MSGINFO.BBS");
  MsgInfoImage info{};
  std::copy(bytes.begin(), bytes.end(), info.begin());
  SetInfoWord(info, field, value);
  hudson_test::WriteBytes(base + "MSGINFO.BBS", std::string(info.begin(), info.end()));
}

void Remove(const std::string& path) { std::filesystem::remove(path); }

// Adds bytes of junk to the end of a file, as a post stopped part-way would.
void GrowBy(const std::string& path, std::size_t bytes) {
  hudson_test::WriteBytes(path, hudson_test::ReadBytes(path) + std::string(bytes, 'p'));
}
// bytes must not exceed the size of the file, or the unsigned subtraction wraps and asks for an
// enormous file.
void ShrinkBy(const std::string& path, std::size_t bytes) {
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

// Points header record at the blocks first to first + count - 1.
void SetHeaderText(const std::string& base, std::size_t record, std::uint16_t first, std::uint16_t count) {
  // record counts from zero. The header is decoded, changed and encoded again, so its other fields
  // keep their values and only the place of its text moves.
  std::string bytes = hudson_test::ReadBytes(base + "MSGHDR.BBS");
  auto image = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + record * kMsgHdrSize,
                                             kMsgHdrSize);
  MsgHdrRecord header = DecodeMsgHdr(image);
  header.StartBlock = first;
  header.NumBlocks = count;
  MsgHdrImage encoded = EncodeMsgHdr(header);
  bytes.replace(record * kMsgHdrSize, kMsgHdrSize, reinterpret_cast<const char*>(encoded.data()), kMsgHdrSize);
  hudson_test::WriteBytes(base + "MSGHDR.BBS", bytes);
}

// Makes the last header's text run to block end.
void SetLastTextEnd(const std::string& base, std::uint16_t end) {
  // The last header starts at block 1 and takes end - 1 blocks. For end 65535 that is 65534
  // blocks, from 1 to 65534, and the file must hold 65535.
  std::size_t last = std::filesystem::file_size(base + "MSGHDR.BBS") / kMsgHdrSize - 1;
  SetHeaderText(base, last, 1, static_cast<std::uint16_t>(end - 1));
}

// Result codes name the part at fault: 1 the host, 2 MSGINFO, 3 MSGIDX, 4 MSGHDR, 5 MSGTXT, 6
// MSGTOIDX and 8 the board. HighMsg at 65535 leaves no 16-bit number for the next message. One
// post writes one header, so a single header past the count can be its leftover, but two are
// refused and not cut away.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostMsgRefusal,
    ::testing::Values(
        RefusalCase{"SuperBbsHost", [](const std::string&) { Session.HostKind = BbsType::SBBS117; }, 1, false},
        RefusalCase{"NoHost", [](const std::string&) { Session.HostKind = BbsType::BbsTypeNone; }, 1, false},
        RefusalCase{"Board0", [](const std::string&) { PostHeader.Board = 0; }, 8, false},
        RefusalCase{"Board201", [](const std::string&) { PostHeader.Board = 201; }, 8, false},
        RefusalCase{"NoMsgInfo", [](const std::string& b) { Remove(b + "MSGINFO.BBS"); }, 2, false},
        RefusalCase{"NoMsgIdx", [](const std::string& b) { Remove(b + "MSGIDX.BBS"); }, 3, false},
        RefusalCase{"NoMsgHdr", [](const std::string& b) { Remove(b + "MSGHDR.BBS"); }, 4, false},
        RefusalCase{"NoMsgTxt", [](const std::string& b) { Remove(b + "MSGTXT.BBS"); }, 5, false},
        RefusalCase{"NoMsgToIdx", [](const std::string& b) { Remove(b + "MSGTOIDX.BBS"); }, 6, false},
        RefusalCase{"HighMsgAtLimit", [](const std::string& b) { SetInfo(b, InfoField::HighMsg, 65535); }, 2,
                    true},
        RefusalCase{"MsgTxtFull",
                    [](const std::string& b) {
                      // The file has to reach the limit and a header has to claim it. Blocks that
                      // no counted message uses would be cut back as an unfinished post, and the
                      // post would then find room.
                      std::filesystem::resize_file(b + "MSGTXT.BBS", 65535u * 256);
                      SetLastTextEnd(b, 65535);
                    },
                    5, true},
        RefusalCase{"TwoHeadersPastTheCount", [](const std::string& b) { GrowBy(b + "MSGHDR.BBS", 2 * 187); }, 4,
                    true},
        RefusalCase{"IndexShort", [](const std::string& b) { ShrinkBy(b + "MSGIDX.BBS", 3); }, 3, true},
        RefusalCase{"AddresseesShort", [](const std::string& b) { ShrinkBy(b + "MSGTOIDX.BBS", 1); }, 6, true},
        RefusalCase{"TextEndsBeforeTheLastMessage", [](const std::string& b) { ShrinkBy(b + "MSGTXT.BBS", 256); },
                    5, true},
        RefusalCase{"TextEndsBeforeAnEarlierMessage",
                    [](const std::string& b) {
                      // The file now holds three blocks and the first header is pointed at block
                      // 3, which would be the fourth. The last message's text still fits, so only
                      // a look at the earlier headers finds this.
                      GrowBy(b + "MSGTXT.BBS", 256);
                      SetHeaderText(b, 0, 3, 1);
                    },
                    5, true},
        RefusalCase{"HeaderMissingForTotal", [](const std::string& b) { SetInfo(b, InfoField::TotalMsgs, 5); },
                    4, true},
        RefusalCase{"ShortMsgInfo",
                    [](const std::string& b) { std::filesystem::resize_file(b + "MSGINFO.BBS", 300); }, 2, true}),
    [](const auto& info) { return info.param.name; });

// The count says five messages but two headers exist. The trace names position 4 because header
// records are counted from zero, and error 100 is the Turbo Pascal code for a disk read error.
TEST_F(PostMsgTest, MissingHeaderIsTracedWithItsPosition) {
  Seed(2);
  SetInfo(base_, InfoField::TotalMsgs, 5);
  ASSERT_EQ(PostMsg(0, base_), 4);
  EXPECT_THAT(Log(), testing::IsSupersetOf({"Seek(Msg_Hdr_Z,4);", "Error 100 Reading MsgHdr.BBS Board #1"}));
}

TEST_F(PostMsgTest, FileNamesAreFoundWithoutRegardToCase) {
  for (const char* name : {"MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGTOIDX.BBS"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    std::filesystem::rename(base_ + name, base_ + lower);
  }
  ASSERT_EQ(PostMsg(0, base_), 0);
  // On a file system that tells case apart, one record of 187 bytes under the lower-case name
  // shows that the post went into the renamed file and not into a new upper-case one.
  EXPECT_EQ(hudson_test::ReadBytes(base_ + "msghdr.bbs").size(), kMsgHdrSize);
}

TEST_F(PostMsgTest, ABaseDirectoryLongerThanADosPathIsFound) {
  // Adds 102 characters to the scratch path, more than a DOS path could hold.
  std::string deep = scratch_.path() + std::string(60, 'd') + "/" + std::string(40, 'e') + "/";
  CreateEmptyBase(deep);
  ASSERT_EQ(PostMsg(0, deep), 0);
  EXPECT_THAT(ReadHudsonBase(deep).problems, IsEmpty());
  EXPECT_EQ(ReadHudsonBase(deep).TotalMsgs, 1);
}

// An injected failure of one operation part-way through a post.
struct FaultCase {
  std::string file;
  FileOp op;
  int occurrence;        // the nth such operation on that file fails
  std::size_t partial;   // bytes of a partial record added to the file first
  std::uint16_t result;
  std::string trace;     // the error line, with the injected error 29
};

// gtest finds these by argument type and uses them to name a failing parameter; without them it
// would print the raw bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.trace; }
void PrintTo(const BlockCase& block, std::ostream* out) { *out << block.total_characters << " characters"; }
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class PostMsgFault : public PostMsgTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PostMsgFault, PutsTheBaseBackAndReleasesTheLock) {
  const FaultCase& fault = GetParam();
  Seed(2);
  if (fault.partial > 0) {
    std::string path = base_ + fault.file;
    hudson_test::WriteBytes(path, hudson_test::ReadBytes(path) + std::string(fault.partial, 'p'));
  }
  auto before = SnapshotBase(base_);
  int seen = 0;
  // Installed after the seeding and the snapshot so that seen counts only the operations of the
  // post under test.
  SetFileFault([&](std::string_view path, FileOp op) {
    // The order of the conditions matters: seen goes up only when both operation and file match.
    // It keeps rising after the hit, so the fault strikes once and the operations that put the
    // base back succeed. The slash makes the whole file name match.
    bool hit = op == fault.op && path.ends_with("/" + fault.file) && ++seen == fault.occurrence;
    return hit ? 29 : 0;
  });
  // 300 characters make two blocks, 255 and 45, so both the first and the second write to
  // MSGTXT.BBS can be made to fail.
  std::uint16_t lines = TextOfLength(300);

  EXPECT_EQ(PostMsg(lines, base_), fault.result);
  SetFileFault({});
  // Guards the table: if PostMsg stops reaching the operation that often, the row is reported as
  // out of date.
  EXPECT_GE(seen, fault.occurrence) << "the operation never ran";
  const std::vector<std::string> log = Log();
  auto error = std::find(log.begin(), log.end(), fault.trace);
  ASSERT_NE(error, log.end()) << fault.trace;
  // The search starts at the error line, so an unlock traced before it does not count.
  EXPECT_NE(std::find(error, log.end(), "UnLock File"), log.end()) << "no unlock after the error";
  EXPECT_EQ(SnapshotBase(base_), before);

  if (fault.partial == 0) {
    EXPECT_EQ(PostMsg(lines, base_), 0) << "the lock was not released";
    EXPECT_EQ(ConsistentBase().HighMsg, 3);
  }
}

// The rows follow the order of a post: read the counts, measure the files, cut back a tail, write
// text, header and indexes, sync them, and write the counters last. Truncate runs only when there
// is a tail, so those rows add one: 2 bytes of a 3-byte index record, 100 of a 187-byte header,
// 300 of text and a whole 36-byte addressee.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, PostMsgFault,
    ::testing::Values(
        FaultCase{"MSGINFO.BBS", FileOp::Read, 1, 0, 2, "Error 29 Reading MsgInfo.BBS"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 1, 0, 4, "Error 29 Seeking MsgHdr.BBS"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 2, 0, 4, "Error 29 Seeking MsgHdr.BBS"},
        FaultCase{"MSGHDR.BBS", FileOp::Read, 1, 0, 4, "Error 29 Reading MsgHdr.BBS Board #1"},
        FaultCase{"MSGIDX.BBS", FileOp::Size, 1, 0, 3, "Error 29 Seeking MsgIdx"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 3, 0, 4, "Error 29 Seeking MsgHdr"},
        FaultCase{"MSGTOIDX.BBS", FileOp::Size, 1, 0, 6, "Error 29 Seeking MsgToIdx"},
        FaultCase{"MSGTXT.BBS", FileOp::Size, 1, 0, 5, "Error 29 Seeking MsgTxt"},
        FaultCase{"MSGIDX.BBS", FileOp::Truncate, 1, 2, 3, "Error 29 Cutting Back MsgIdx"},
        FaultCase{"MSGHDR.BBS", FileOp::Truncate, 1, 100, 4, "Error 29 Cutting Back MsgHdr"},
        FaultCase{"MSGTXT.BBS", FileOp::Truncate, 1, 300, 5, "Error 29 Cutting Back MsgTxt"},
        FaultCase{"MSGTOIDX.BBS", FileOp::Truncate, 1, 36, 6, "Error 29 Cutting Back MsgToIdx"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 4, 0, 4, "Error 29 Seeking MsgHdr(2)"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 5, 0, 4, "Error 29 Seeking MsgHdr(4)"},
        FaultCase{"MSGHDR.BBS", FileOp::Read, 2, 0, 4, "Error 29 Reading MsgHdr"},
        FaultCase{"MSGTXT.BBS", FileOp::Size, 2, 0, 5, "Error 29 Seeking MsgTxt"},
        FaultCase{"MSGTXT.BBS", FileOp::Write, 1, 0, 5, "Error 29 Writing MsgTxt"},
        FaultCase{"MSGTXT.BBS", FileOp::Write, 2, 0, 5, "Error 29 Writing MsgTxt(1)"},
        FaultCase{"MSGHDR.BBS", FileOp::Size, 6, 0, 4, "Error 29 Seeking MsgHdr(5)"},
        FaultCase{"MSGHDR.BBS", FileOp::Write, 1, 0, 4, "Error 29 Writing MsgHdr"},
        FaultCase{"MSGIDX.BBS", FileOp::Size, 2, 0, 3, "Error 29 Seeking MsgIdx(1)"},
        FaultCase{"MSGIDX.BBS", FileOp::Write, 1, 0, 3, "Error 29 Writing MsgIdx"},
        FaultCase{"MSGTOIDX.BBS", FileOp::Size, 2, 0, 6, "Error 29 Seeking MsgToIdx"},
        FaultCase{"MSGTOIDX.BBS", FileOp::Write, 1, 0, 6, "Error 29 Writing MsgToIdx"},
        FaultCase{"MSGTXT.BBS", FileOp::Sync, 1, 0, 5, "Error 29 Syncing MsgTxt"},
        FaultCase{"MSGHDR.BBS", FileOp::Sync, 1, 0, 4, "Error 29 Syncing MsgHdr"},
        FaultCase{"MSGIDX.BBS", FileOp::Sync, 1, 0, 3, "Error 29 Syncing MsgIdx"},
        FaultCase{"MSGTOIDX.BBS", FileOp::Sync, 1, 0, 6, "Error 29 Syncing MsgToIdx"},
        FaultCase{"MSGINFO.BBS", FileOp::Size, 1, 0, 2, "Error 29 Seeking MsgInfo.BBS"},
        FaultCase{"MSGINFO.BBS", FileOp::Write, 1, 0, 2, "Error 29 Writing MsgInfo.bbs"},
        FaultCase{"MSGINFO.BBS", FileOp::Sync, 1, 0, 2, "Error 29 Syncing MsgInfo.BBS"}),
    [](const auto& info) {
      // Skips "Error 29 ", nine characters long. gtest wants names of letters and digits, so
      // punctuation is dropped, and the index keeps equal traces apart: "Error 29 Seeking
      // MsgHdr(2)" becomes SeekingMsgHdr2_12.
      std::string name = info.param.trace.substr(9);
      std::string clean;
      for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
      return clean + "_" + std::to_string(info.index);
    });

// What a post stopped part-way leaves past MSGINFO.BBS's counts is cut back
// before the next post appends: a whole or partial record at the end of
// each index and of the headers, and text blocks no counted message uses.
TEST_F(PostMsgTest, TheTailOfAnUnfinishedPostIsCutBack) {
  // Two seeded messages give 2 * 3 index bytes, 2 * 187 header bytes, 2 * 256 text bytes and 2 *
  // 36 addressee bytes. These are the sizes the trace must report cutting back to.
  Seed(2);
  auto before = SnapshotBase(base_);
  GrowBy(base_ + "MSGIDX.BBS", 3);
  GrowBy(base_ + "MSGHDR.BBS", 90);
  GrowBy(base_ + "MSGTXT.BBS", 2 * 256 + 7);
  GrowBy(base_ + "MSGTOIDX.BBS", 36);
  PostText[1] = "After the crash\r";
  ASSERT_EQ(PostMsg(1, base_), 0);
  EXPECT_THAT(Log(), Contains("Cut Back Unfinished Post : MsgIdx 9 to 6, MsgHdr 464 to 374, "
                              "MsgTxt 1031 to 512, MsgToIdx 108 to 72 bytes"));
  HudsonBase base = ConsistentBase();
  ASSERT_EQ(base.headers.size(), 3u);
  // Block 2 is the first one after the seeded texts, so the new text takes the place of the junk
  // that was cut.
  EXPECT_EQ(base.headers[2].StartBlock, 2);
  EXPECT_EQ(base.TextOf(base.headers[2]), kIdLine + "After the crash\r");
  EXPECT_EQ(base.blocks.size(), 3u);
  // MSGINFO.BBS changes with the new counts. The other four files only grow, so their old contents
  // must still be their opening bytes.
  before.erase("MSGINFO.BBS");
  for (const auto& [name, bytes] : before)
    EXPECT_EQ(hudson_test::ReadBytes(base_ + name).substr(0, bytes.size()), bytes) << name;
}

// A message edited in place may keep its text after the last message's:
// those blocks are in use and stay.
TEST_F(PostMsgTest, TextOfAnEarlierMessagePastTheLastOnesIsKept) {
  Seed(2);
  GrowBy(base_ + "MSGTXT.BBS", 2 * 256);
  // The first message now uses blocks 2 and 3, past the second message's block 1. The block added
  // next belongs to nobody, so five blocks (1280 bytes) are cut to four (1024) and the new text
  // starts at block 4.
  SetHeaderText(base_, 0, 2, 2);
  GrowBy(base_ + "MSGTXT.BBS", 256);
  ASSERT_EQ(PostMsg(0, base_), 0);
  HudsonBase base = ReadHudsonBase(base_);
  EXPECT_THAT(Log(), Contains("Cut Back Unfinished Post : MsgTxt 1280 to 1024 bytes"));
  EXPECT_EQ(base.headers[2].StartBlock, 4);
  EXPECT_EQ(base.headers[0].StartBlock, 2);
}

// A missing file is refused with a result code before the lock, but an open that fails under the
// lock throws. The lock must be released on that way out too, which the second post confirms.
TEST_F(PostMsgTest, AFailedOpenAfterTheLockEndsTheDoorUnlocked) {
  SetFileFault([](std::string_view path, FileOp op) {
    return op == FileOp::Open && path.ends_with("/MSGTXT.BBS") ? 5 : 0;
  });
  EXPECT_THROW(PostMsg(0, base_), RunTimeFailure);
  SetFileFault({});
  EXPECT_THAT(Log(), Contains("UnLock File"));
  EXPECT_EQ(PostMsg(0, base_), 0);
}

// When locking is not available the post goes ahead all the same; the trace records this for both
// the lock and the unlock.
TEST_F(PostMsgTest, WithoutLockingThePostRunsUnprotected) {
  SimulateNoLocking(true);
  ASSERT_EQ(PostMsg(0, base_), 0);
  EXPECT_THAT(Log(), testing::IsSupersetOf({"Lock - Share Not Detected!", "Unlock - Share Not Detected!"}));
  ConsistentBase();
}

}  // namespace
