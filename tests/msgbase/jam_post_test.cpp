// The JAM writer against areas on disk; every area a test leaves is checked
// by the tests' own reader. The test of two doors at once forks, so it uses
// the system calls for processes and pipes directly.
#include "platform/fakes.h"
#include "msgbase/jam_post.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"

using namespace vantrell;

namespace {

namespace fs = std::filesystem;
using jam_test::CreateEmptyJamArea;
using jam_test::JamAreaContents;
using jam_test::ReadJamArea;
using jam_test::SnapshotJamArea;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

// Each test posts into a fresh JAM area in a scratch directory and reads the files back with a
// separate reader, so the writer is not judged by its own code. The fixture sets up the clock, the
// global Session, the area and the message; a test alters these, calls Post, then compares the
// result code, the debug log and the area. Some tests patch bytes, inject file faults or put older
// files back between posts to stage damage. TearDown reads the area again, so a test must leave it
// sound or use the JamRefusal fixture, which omits that check.
constexpr std::uint32_t kLocalMessage = 0x00000001u | 0x00800000u;
// Both kinds keep the low bit, JAM's flag for a message created locally. An echoed area swaps the
// type bit 0x00800000 for 0x01000000, so its messages must carry 0x01000001 instead of 0x00800001.
constexpr std::uint32_t kEchoMessage = 0x00000001u | 0x01000000u;

class JamPostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    // The log lands in HomeDir as DEBUG1.MXD, the 1 being NodeText. Seed removes that file and Log
    // reads it, so these settings and those two helpers must change together.
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    Session.DebugOn = true;
    area_.base = scratch_.path() + "bbsads";
    CreateEmptyJamArea(area_.base);
    message_.WhoFrom = "Vantrell BBS-List";
    message_.WhoTo = "All";
    message_.Subject = "New BBS Posted by Vantrell 2.0 - Night Owl";
    message_.Program = "Vantrell 2.0";
    message_.Lines = {" A new board has joined:\r", "   Name ........ Night Owl\r"};
  }

  void TearDown() override {
    // These hooks live outside the fixture and would carry over into the next test. The fault goes
    // first, so that it cannot touch the reading of the area below.
    SetFileFault({});
    SimulateNoLocking(false);
    UseClock(nullptr);
    // Whatever a test did, the area it leaves must be sound.
    if (fs::exists(area_.base + ".jhr") || fs::exists(area_.base + ".JHR"))
      EXPECT_THAT(ReadJamArea(area_.base).problems, IsEmpty());
  }

  std::uint16_t Post() { return PostJamMsg(message_, area_); }

  // Posts count messages, then starts the debug log afresh.
  void Seed(int count) {
    // A failed ASSERT leaves this helper but not the calling test, which would then go on with
    // fewer messages than it asked for.
    for (int i = 0; i < count; ++i) {
      message_.Lines = {"Seed message " + std::to_string(i) + "\r"};
      ASSERT_EQ(Post(), kJamPosted);
    }
    // Puts the fixture's own text back, so a post after seeding carries the same lines as one
    // without.
    message_.Lines = {" A new board has joined:\r", "   Name ........ Night Owl\r"};
    // Without this the seeding posts' lines would stay in the log, and TraceOfAPost, which matches
    // the whole log, would fail.
    fs::remove(scratch_.path() + "DEBUG1.MXD");
  }

  std::vector<std::string> Log() { return hudson_test::DebugMessages(scratch_.path(), "1"); }

  // Problems are reported with EXPECT, so the contents still come back and the caller's checks run
  // as well, which shows more of what went wrong.
  JamAreaContents SoundArea() {
    JamAreaContents area = ReadJamArea(area_.base);
    EXPECT_THAT(area.problems, IsEmpty());
    return area;
  }

  // Noon on 8 January 1994, 300 minutes behind UTC. The offset comes back as "-0500" in subfield
  // 2004, while the stored dates count the local noon as if it were UTC: 758030400, with no five
  // hours added.
  FakeClock clock_{TimeOfDay{1994, 1, 8, 12, 0, 0, 0, -300}};
  hudson_test::ScratchDir scratch_;
  JamArea area_;
  OutgoingMessage message_;
};

TEST_F(JamPostTest, FirstPostIntoAnEmptyArea) {
  ASSERT_EQ(Post(), kJamPosted);

  JamAreaContents area = SoundArea();
  EXPECT_EQ(area.active_msgs, 1u);
  EXPECT_EQ(area.mod_counter, 1u);
  // All ones is JAM's mark for an area without a password; rewriting the base header for the
  // counters must not disturb it.
  EXPECT_EQ(area.password_crc, 0xFFFFFFFFu);
  ASSERT_EQ(area.messages.size(), 1u);
  const jam_test::JamMessage& m = area.messages[0];
  EXPECT_EQ(m.number, 1u);
  // The base header fills the first 1024 bytes of .jhr, so the first message header starts right
  // behind it.
  EXPECT_EQ(m.header_offset, 1024u);
  EXPECT_EQ(m.Sender(), "Vantrell BBS-List");
  EXPECT_EQ(m.Receiver(), "All");
  EXPECT_EQ(m.Subject(), "New BBS Posted by Vantrell 2.0 - Night Owl");
  EXPECT_EQ(m.Subfield(7), "Vantrell 2.0");
  EXPECT_EQ(m.Subfield(2004), "-0500");
  EXPECT_EQ(m.receiver_crc, 0xC4E78E22u);  // the JAM CRC of "all"
  EXPECT_EQ(m.attribute, kLocalMessage);
  EXPECT_EQ(m.date_written, 758030400u);  // 1994-01-08 12:00:00 as local time
  EXPECT_EQ(m.date_processed, m.date_written);
  EXPECT_EQ(m.text, " A new board has joined:\r   Name ........ Night Owl\r");
  std::vector<std::uint16_t> ids;
  for (const auto& [id, data] : m.subfields) ids.push_back(id);
  // ElementsAre fixes the order as well as the set: sender, receiver, subject, program, time zone.
  // The message has no id, and no subfield may appear for it.
  EXPECT_THAT(ids, ElementsAre(2, 3, 6, 7, 2004));
}

TEST_F(JamPostTest, NumbersFollowBaseMsgNumAndTextsFollowEachOther) {
  // A message number is the area's base number plus the record's place in the index: the two
  // seeded posts take 500 and 501, and the third must get 502.
  CreateEmptyJamArea(area_.base, 500);
  Seed(2);
  // Three kinds of line end: "\r\n" and "\n" are both stored as a single "\r", while a line
  // without an end gets none, so that it can run on into the next.
  message_.Lines = {"line one\r\n", "line two\n", "cut at eighty without an end"};
  ASSERT_EQ(Post(), kJamPosted);

  JamAreaContents area = SoundArea();
  ASSERT_EQ(area.messages.size(), 3u);
  EXPECT_EQ(area.messages[2].number, 502u);
  EXPECT_EQ(area.messages[2].text_offset, area.messages[1].text_offset + area.messages[1].text_length);
  EXPECT_EQ(area.messages[2].text, "line one\rline two\rcut at eighty without an end");
  EXPECT_EQ(area.active_msgs, 3u);
  EXPECT_EQ(area.mod_counter, 3u);
}

TEST_F(JamPostTest, TraceOfAPost) {
  Seed(1);
  ASSERT_EQ(Post(), kJamPosted);
  // The whole log is matched in order. Text and header go down before the index record, because
  // that record is what makes the message count; written earlier, it could point at bytes not
  // there yet.
  EXPECT_THAT(Log(), ElementsAre("JAM Area : " + area_.base, "Locking Message Base", "Locking File", "Returned 0",
                                 "New Msg Number is 2", "Writing Text", "Writing Header", "Writing Base Header",
                                 "Writing Index", "Unlocking Message Base", "UnLock File",
                                 "Finished PostMsg Function"));
}

TEST_F(JamPostTest, ModCounterWrapsAndNamesAreFoundWhateverTheirCase) {
  // Renames the four files to upper case while area_.base stays lower case, so on a case-sensitive
  // file system the post has to search for them.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    fs::rename(area_.base + ext, scratch_.path() + "BBSADS" + upper);
  }
  std::string jhr = hudson_test::ReadBytes(scratch_.path() + "BBSADS.JHR");
  // Bytes 8 to 11 hold the modification counter. At 0xFFFFFFFF the next post takes it to 0, which
  // must count as a normal post and not as an area at its limit.
  jhr.replace(8, 4, "\xFF\xFF\xFF\xFF");
  hudson_test::WriteBytes(scratch_.path() + "BBSADS.JHR", jhr);

  ASSERT_EQ(Post(), kJamPosted);
  // A lower-case file here would mean that the post had made a second area beside the one it
  // should have found.
  EXPECT_FALSE(fs::exists(area_.base + ".jhr"));
  JamAreaContents area = SoundArea();
  EXPECT_EQ(area.messages.size(), 1u);
  EXPECT_EQ(area.mod_counter, 0u);
}

TEST_F(JamPostTest, EchoedAreaIsTypeEchoAndListedOnceForTheTosser) {
  area_.echoed = true;
  area_.echomail_list = scratch_.path() + "echomail.jam";
  // A line already in the list must survive. The two posts then add the area's base path once,
  // without an extension, since the second finds it there.
  hudson_test::WriteBytes(area_.echomail_list, "/bbs/msgs/other\n");
  ASSERT_EQ(Post(), kJamPosted);
  ASSERT_EQ(Post(), kJamPosted);

  JamAreaContents area = SoundArea();
  ASSERT_EQ(area.messages.size(), 2u);
  EXPECT_EQ(area.messages[0].attribute, kEchoMessage);
  EXPECT_EQ(hudson_test::ReadBytes(area_.echomail_list), "/bbs/msgs/other\n" + area_.base + "\n");
}

TEST_F(JamPostTest, AMissingAreaIsCreatedOnlyWhenAllowed) {
  area_.base = scratch_.path() + "newarea";
  EXPECT_EQ(Post(), kJamNoArea);
  EXPECT_TRUE(fs::is_empty(scratch_.path()) || !fs::exists(area_.base + ".jhr"));
  EXPECT_FALSE(fs::exists(area_.base + ".jdt"));
  EXPECT_THAT(Log(), Contains(area_.base + " not found; created only with '+'"));

  // The first permitted post makes the files and the second must go into them: were the area
  // created anew, it would hold one message instead of two.
  area_.may_create = true;
  ASSERT_EQ(Post(), kJamPosted);
  ASSERT_EQ(Post(), kJamPosted);
  JamAreaContents area = SoundArea();
  EXPECT_EQ(area.base_msg_num, 1u);
  EXPECT_EQ(area.date_created, 758030400u);
  EXPECT_EQ(area.messages.size(), 2u);
  EXPECT_TRUE(fs::exists(area_.base + ".jlr"));
  // The lastread file belongs to a complete area but starts without records, hence zero bytes.
  EXPECT_EQ(fs::file_size(area_.base + ".jlr"), 0u);
}

TEST_F(JamPostTest, AnAreaOfAnotherDirectoryThatIsMissingIsSkipped) {
  area_.base = scratch_.path() + "nowhere/bbsads";
  // Permission to create covers the area's files, not the directory they would lie in. The test
  // accepts any result but success, as long as no directory appears.
  area_.may_create = true;
  EXPECT_NE(Post(), kJamPosted);
  EXPECT_FALSE(fs::exists(scratch_.path() + "nowhere"));
}

// Ways an area is refused before anything is written; each leaves it as it was.
struct RefusalCase {
  std::string name;
  // Runs on an area with two messages, before the snapshot is taken, so the damage is part of the
  // state the refused post must preserve.
  std::function<void(const std::string& base)> arrange;
  std::uint16_t result;
  std::string trace;  // the line that says why; the area's path stands for "@"
};
// GoogleTest picks this overload up by argument lookup and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// The cases end with the area still damaged, so the base TearDown's check for soundness would fail
// them. This one replaces it and resets the hooks without reading the area.
class JamRefusal : public JamPostTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void TearDown() override {
    SetFileFault({});
    UseClock(nullptr);
  }
};

// Replaces bytes of a file at offset.
void Patch(const std::string& path, std::size_t offset, const std::string& bytes) {
  // As many bytes go out as come in, so the file keeps its length while the patch lies inside it;
  // an offset past the end throws. Zero bytes need the std::string form with a length, since a
  // plain literal stops at the first one.
  std::string data = hudson_test::ReadBytes(path);
  data.replace(offset, bytes.size(), bytes);
  hudson_test::WriteBytes(path, data);
}

TEST_P(JamRefusal, LeavesEveryFileAlone) {
  Seed(2);
  GetParam().arrange(area_.base);
  auto before = SnapshotJamArea(area_.base);
  EXPECT_EQ(Post(), GetParam().result);
  EXPECT_EQ(SnapshotJamArea(area_.base), before);
  std::string trace = GetParam().trace;
  // Replaces the first "@" only, which is enough for a trace naming one file; a trace without it
  // is compared as it stands.
  if (std::size_t at = trace.find('@'); at != std::string::npos) trace.replace(at, 1, area_.base);
  EXPECT_THAT(Log(), Contains(trace));
}

// Index records are 8 bytes with the header offset in the last 4, so patching .jdx at 12 redirects
// message 2: to 65536, past the headers, or to 0, inside the base header. In .jhr, offset 12 is
// the active count and 20 the base number; at 0xFFFFFFFF no number is left for a third message.
INSTANTIATE_TEST_SUITE_P(
    Cases, JamRefusal,
    ::testing::Values(
        RefusalCase{"NotJam", [](const std::string& b) { Patch(b + ".jhr", 0, "MAJ"); }, kJamRefused,
                    "@.jhr is not a JAM base"},
        RefusalCase{"ShortBaseHeader", [](const std::string& b) { fs::resize_file(b + ".jhr", 1000); },
                    kJamRefused, "@.jhr is not a JAM base"},
        RefusalCase{"IndexPastHeaders", [](const std::string& b) { Patch(b + ".jdx", 12, std::string("\0\0\1\0", 4)); },
                    kJamRefused, "JAM index points past the header file"},
        RefusalCase{"IndexIntoBaseHeader", [](const std::string& b) { Patch(b + ".jdx", 12, std::string(4, '\0')); },
                    kJamRefused, "JAM index points past the header file"},
        RefusalCase{"TextPastTextFile", [](const std::string& b) { fs::resize_file(b + ".jdt", 10); },
                    kJamRefused, "JAM header's text or subfields lie past their files"},
        RefusalCase{"MoreActiveThanIndexed", [](const std::string& b) { Patch(b + ".jhr", 12, "\x03"); },
                    kJamRefused, "JAM base counts more active messages than its index holds"},
        RefusalCase{"TornIndexOfADisagreeingArea",
                    [](const std::string& b) {
                      // Three active against two indexed is accepted when a leftover header
                      // accounts for the third. None does here, so the area is refused, and the
                      // three torn index bytes must stay rather than be cut back first.
                      Patch(b + ".jhr", 12, "\x03");
                      hudson_test::WriteBytes(b + ".jdx", hudson_test::ReadBytes(b + ".jdx") + "xyz");
                    },
                    kJamRefused, "JAM base counts more active messages than its index holds"},
        RefusalCase{"NoTextFile", [](const std::string& b) { fs::remove(b + ".jdt"); }, kJamRefused,
                    "@.jdt is missing"},
        RefusalCase{"NoIndexFile", [](const std::string& b) { fs::remove(b + ".jdx"); }, kJamRefused,
                    "@.jdx is missing"},
        RefusalCase{"NumbersRunOut", [](const std::string& b) { Patch(b + ".jhr", 20, "\xFF\xFF\xFF\xFF"); },
                    kJamFull, "JAM area is at its 32-bit limit"}),
    [](const auto& info) { return info.param.name; });

TEST_F(JamPostTest, AnIndexWithoutHeadersIsNotMadeIntoAnArea) {
  area_.base = scratch_.path() + "orphan";
  area_.may_create = true;
  // One index record's worth of bytes with no .jhr beside it. Even with may_create set, the post
  // must refuse instead of writing a new base header next to it.
  hudson_test::WriteBytes(area_.base + ".jdx", std::string(8, 'x'));
  EXPECT_EQ(Post(), kJamRefused);
  EXPECT_FALSE(fs::exists(area_.base + ".jhr"));
  fs::remove(area_.base + ".jdx");
}

TEST_F(JamPostTest, AHeldLockRefusesThePostUntouched) {
  Seed(1);
  File holder;
  ASSERT_EQ(holder.Open(area_.base + ".jhr", File::Mode::ReadWrite), 0);
  // Byte 0 of .jhr is the one a post locks, so holding it stands in for another door in the middle
  // of its post.
  ASSERT_EQ(PlatformLockRange(holder, 0, 1), 0);
  auto before = SnapshotJamArea(area_.base);
  // The fake clock adds up the time slept, so the wait can be checked as a difference without the
  // test itself taking that long.
  const std::uint64_t slept = clock_.SleptMs();
  EXPECT_EQ(Post(), kJamLockRefused);
  EXPECT_GT(clock_.SleptMs(), slept) << "the lock was not waited for";
  EXPECT_EQ(SnapshotJamArea(area_.base), before);
  ASSERT_EQ(PlatformUnlockRange(holder, 0, 1), 0);
  EXPECT_EQ(Post(), kJamPosted);
}

// An injected failure of one write or sync part-way through a post.
struct FaultCase {
  std::string ext;
  FileOp op;
  int occurrence;  // the nth such operation on that file fails
  // The verb in the log's error line, and also part of the test's name, so it must stay a single
  // word.
  std::string trace;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.trace; }

// Keeps the base TearDown on purpose: after a failed write the area must be sound again, unlike in
// the refusal cases.
class JamFault : public JamPostTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(JamFault, PutsTheAreaBackAndReleasesTheLock) {
  const FaultCase& fault = GetParam();
  Seed(2);
  auto before = SnapshotJamArea(area_.base);
  int seen = 0;
  SetFileFault([&](std::string_view path, FileOp op) {
    // The counter comes last in the condition, so it moves only for the chosen operation on the
    // chosen file. For the second write of .jhr, the message header passes and the base header
    // fails. Later operations succeed again, which lets the post restore the area.
    return op == fault.op && path.ends_with(fault.ext) && ++seen == fault.occurrence ? 29 : 0;
  });
  EXPECT_EQ(Post(), kJamWriteFailed);
  SetFileFault({});
  EXPECT_GE(seen, fault.occurrence) << "the operation never ran";
  EXPECT_THAT(Log(), IsSupersetOf(std::vector<std::string>{"Error 29 " + fault.trace + " " + area_.base + fault.ext,
                                                           "Restoring Message Base", "UnLock File"}));
  EXPECT_EQ(SnapshotJamArea(area_.base), before);
  // Posting again shows that the lock was released and that the restored area is usable: two
  // seeded messages and this one make three.
  EXPECT_EQ(Post(), kJamPosted);
  EXPECT_EQ(SoundArea().messages.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, JamFault,
                         ::testing::Values(FaultCase{".jdt", FileOp::Write, 1, "Writing"},
                                           FaultCase{".jdt", FileOp::Sync, 1, "Syncing"},
                                           FaultCase{".jhr", FileOp::Write, 1, "Writing"},
                                           FaultCase{".jhr", FileOp::Sync, 1, "Syncing"},
                                           FaultCase{".jdx", FileOp::Write, 1, "Writing"},
                                           FaultCase{".jdx", FileOp::Sync, 1, "Syncing"},
                                           FaultCase{".jhr", FileOp::Write, 2, "Writing"},
                                           FaultCase{".jhr", FileOp::Sync, 2, "Syncing"}),
                         [](const auto& info) {
                           // GoogleTest allows no dot in a test name, so the extension loses its
                           // own, as in "jdt_Writing_1". The occurrence keeps the two .jhr writes
                           // apart.
                           return info.param.ext.substr(1) + "_" + info.param.trace + "_" +
                                  std::to_string(info.param.occurrence);
                         });

TEST_F(JamPostTest, TheLeftoversOfACrashBeforeTheIndexAreCutBack) {
  Seed(1);
  auto before = SnapshotJamArea(area_.base);
  // A post that stopped after its header: its text and header are there,
  // its index record and the counters not.
  ASSERT_EQ(Post(), kJamPosted);
  // The crash is staged backwards: a complete post is made, then the index and the base header go
  // back to their earlier state. The text file needs no change, since the post already left its
  // text there.
  auto crashed = SnapshotJamArea(area_.base);
  crashed[".jdx"] = before[".jdx"];
  // Restores the 1024 bytes of the base header alone; the unfinished message's header behind them
  // stays as the leftover.
  crashed[".jhr"].replace(0, 1024, before[".jhr"].substr(0, 1024));
  hudson_test::WriteBytes(area_.base + ".jhr", crashed[".jhr"]);
  hudson_test::WriteBytes(area_.base + ".jdx", crashed[".jdx"]);
  hudson_test::WriteBytes(area_.base + ".jdx", crashed[".jdx"] + "\x01\x02\x03");  // and a torn record

  fs::remove(scratch_.path() + "DEBUG1.MXD");
  ASSERT_EQ(Post(), kJamPosted);
  EXPECT_THAT(Log(), IsSupersetOf(std::vector<std::string>{
                         "Cutting back a partial index record of " + area_.base + ".jdx",
                         "Cutting back an unfinished message at " + std::to_string(before[".jhr"].size())}));
  JamAreaContents area = SoundArea();
  ASSERT_EQ(area.messages.size(), 2u);
  EXPECT_EQ(area.messages[1].number, 2u);
  EXPECT_EQ(area.messages[1].header_offset, before[".jhr"].size());
  EXPECT_EQ(area.messages[1].text_offset, before[".jdt"].size());
  // The same message is posted again, so if the leftovers were cut and replaced the files end at
  // exactly the crashed sizes. Appending behind the leftovers would make them longer.
  EXPECT_EQ(area.header_bytes, crashed[".jhr"].size());
  EXPECT_EQ(area.text_bytes, crashed[".jdt"].size());
}

// A post that stopped after the base header: the counters already count its
// message, whose index record is missing. The next post counts the active
// messages again (a deleted one not among them) before it cuts back.
TEST_F(JamPostTest, ACrashAfterTheCountersIsCountedAgainAndCutBack) {
  Seed(2);
  std::string jhr = hudson_test::ReadBytes(area_.base + ".jhr");
  const std::uint32_t first = ReadJamArea(area_.base).messages[0].header_offset;
  // The attribute is a little-endian 32-bit value at offset 52 of the header, so the top bit of
  // byte 55 is 0x80000000, JAM's deleted flag.
  jhr[first + 55] = static_cast<char>(jhr[first + 55] | 0x80);  // message 1 deleted
  jhr[12] = 1;                                                    // ActiveMsgs
  hudson_test::WriteBytes(area_.base + ".jhr", jhr);
  ASSERT_THAT(SoundArea().problems, IsEmpty());
  auto before = SnapshotJamArea(area_.base);
  ASSERT_EQ(Post(), kJamPosted);
  // With the index back, the counters say 2 active while the index holds two records, one of them
  // deleted. The true count is 1, which the next post must log before adding its own.
  hudson_test::WriteBytes(area_.base + ".jdx", before[".jdx"]);
  ASSERT_EQ(ReadJamArea(area_.base).active_msgs, 2u);

  fs::remove(scratch_.path() + "DEBUG1.MXD");
  ASSERT_EQ(Post(), kJamPosted);
  EXPECT_THAT(Log(), IsSupersetOf(std::vector<std::string>{
                         "Active messages counted again: 1",
                         "Cutting back an unfinished message at " + std::to_string(before[".jhr"].size())}));
  JamAreaContents area = SoundArea();
  // The reader lists deleted messages too, so there are three messages but two active ones.
  ASSERT_EQ(area.messages.size(), 3u);
  EXPECT_EQ(area.active_msgs, 2u);
  EXPECT_EQ(area.messages[2].header_offset, before[".jhr"].size());
  EXPECT_EQ(area.messages[2].text_offset, before[".jdt"].size());
}

TEST_F(JamPostTest, AHeaderAnotherProgramMovedPastTheLastMessageStays) {
  Seed(2);
  // Message 1's header rewritten at the end of the file, as an editor does
  // when a header grows; its index record follows it.
  std::string jhr = hudson_test::ReadBytes(area_.base + ".jhr");
  std::string jdx = hudson_test::ReadBytes(area_.base + ".jdx");
  JamAreaContents area = ReadJamArea(area_.base);
  const std::uint32_t moved_to = static_cast<std::uint32_t>(jhr.size());
  // The two headers lie next to each other, so the distance between their offsets is the length of
  // message 1's header with its subfields.
  std::size_t length = area.messages[1].header_offset - area.messages[0].header_offset;
  jhr += jhr.substr(area.messages[0].header_offset, length);
  // Points the first index record at the copy. Its offset lies in bytes 4 to 7, lowest byte first:
  // 0x0512 would be stored as 12 05 00 00.
  for (int i = 0; i < 4; ++i) jdx[4 + i] = static_cast<char>((moved_to >> (8 * i)) & 0xFF);
  hudson_test::WriteBytes(area_.base + ".jhr", jhr);
  hudson_test::WriteBytes(area_.base + ".jdx", jdx);

  ASSERT_EQ(Post(), kJamPosted);
  JamAreaContents after = SoundArea();
  ASSERT_EQ(after.messages.size(), 3u);
  EXPECT_EQ(after.messages[0].header_offset, moved_to);
  // The end of the used headers is the furthest one indexed, not that of the highest number.
  // Cutting behind message 2 would destroy message 1's moved header.
  EXPECT_EQ(after.messages[2].header_offset, jhr.size());
}

// Two doors posting at the same moment, each without retrying itself.
TEST_F(JamPostTest, ConcurrentPostsGetConsecutiveNumbersAndASoundArea) {
  constexpr int kProcesses = 2;
  constexpr int kPostsEach = 15;
  Session.DebugOn = false;
  UseClock(nullptr);  // the children wait for each other for real
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    if (child == 0) {
      // A read on the pipe ends once no process holds its write end. A child that kept its own
      // copy open would wait for itself forever.
      close(go[1]);
      char start;
      (void)!read(go[0], &start, 1);
      int failures = 0;
      for (int i = 0; i < kPostsEach; ++i) {
        message_.Lines = {"Door " + std::to_string(p) + " post " + std::to_string(i) + "\r"};
        if (PostJamMsg(message_, area_) != kJamPosted) ++failures;
      }
      // Leaves at once, without returning into the test or running the fixture's destructors,
      // which belong to the parent. The status carries the failure count, at most 15, so it fits
      // the 8 bits an exit status has.
      _exit(failures);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);  // both start at once
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  JamAreaContents area = SoundArea();
  ASSERT_EQ(area.messages.size(), static_cast<std::size_t>(kProcesses * kPostsEach));
  std::set<std::string> texts;
  for (std::size_t i = 0; i < area.messages.size(); ++i) {
    EXPECT_EQ(area.messages[i].number, i + 1);
    texts.insert(area.messages[i].text);
  }
  // Equal texts would collapse in the set, so matching sizes prove that none of the 30 posts was
  // stored twice or overwritten by the other process.
  EXPECT_EQ(texts.size(), area.messages.size());
  EXPECT_EQ(area.mod_counter, static_cast<std::uint32_t>(kProcesses * kPostsEach));
}

TEST_F(JamPostTest, WithoutLockingThePostRunsUnprotected) {
  // Missing lock support is not a refusal: the post goes through, and both the lock and the unlock
  // step leave a line in the log saying so.
  SimulateNoLocking(true);
  ASSERT_EQ(Post(), kJamPosted);
  EXPECT_THAT(Log(), IsSupersetOf(std::vector<std::string>{"Lock - Share Not Detected!",
                                                           "Unlock - Share Not Detected!"}));
}

}  // namespace
