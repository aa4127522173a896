/*
 * Checks how the BBS list is parsed, formatted and saved, from the exact text of a line to damaged
 * files, failed or killed saves and several processes saving at once. Parsing tests pass strings
 * straight to ParseBbsList or ReadBbsListLines; the others write VANTRELL.DAT, load it into the
 * global BbsList, add slots and compare the bytes a save leaves. The table, the current directory
 * and the file fault hook belong to the whole process, so the fixture resets them around each
 * test.
 */
#include "app/bbs_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "session/door_exit.h"
#include "tests/support/kill_points.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

// Each test runs in a directory of its own, the door's current directory.
class BbsListTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep test processes that run side by side apart, and
  // remove_all clears what an earlier run with the same id may have left. old_dir_ has to be taken
  // before the directory changes, or TearDown could not go back.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vantrell-list-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
    BbsList.Clear();
  }
  // The fault hook goes first: a failed ASSERT can leave a test before its own SetFileFault({}),
  // and the fault would then reach the next test. The process leaves dir_ before deleting it.
  void TearDown() override {
    SetFileFault({});
    BbsList.Clear();
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& name, const std::string& contents) {
    std::ofstream(name, std::ios::binary) << contents;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
  fs::path old_dir_;
};

BbsEntry Sample(std::string name) {
  BbsEntry e;
  e.Name = name;
  e.PhoneNum = "555-201-7734";
  e.Speed = "14400";
  e.Software = "Wildcat";
  e.Location = "Tacoma, WA";
  e.Sysop = "Ann Orr";
  e.Pay = true;
  e.CdRom = false;
  e.MessageNetworks = true;
  e.Description1 = "Ham radio files";
  e.Description2 = "";
  return e;
}

// Spelled out by hand and not built with FormatBbsLine, so that a mistake in the formatter cannot
// hide in the text it is compared with.
const char kSampleLine[] =
    "\"Night Owl\",\"555-201-7734\",\"14400\",\"Wildcat\",\"Tacoma, WA\",\"Ann Orr\",\"YNY\","
    "\"Ham radio files\",\"\";\r\n";

// The line of Sample(name), written from the format.
std::string SampleLine(const std::string& name) {
  return "\"" + name + "\",\"555-201-7734\",\"14400\",\"Wildcat\",\"Tacoma, WA\",\"Ann Orr\",\"YNY\","
         "\"Ham radio files\",\"\";\r\n";
}

TEST_F(BbsListTest, LineFormatIsExactAndReadsBack) {
  EXPECT_EQ(FormatBbsLine(Sample("Night Owl")), kSampleLine);
  std::vector<BbsEntry> read = ParseBbsList(kSampleLine, 100);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], Sample("Night Owl"));
}

TEST_F(BbsListTest, EdgeCasesOfTheFile) {
  struct Case {
    const char* what;
    std::string contents;
    std::size_t count;
  };
  // A Ctrl-Z at the start of a line ends the file. In the fourth case the first line counts, the
  // blank one adds nothing and the line after the Ctrl-Z is not read, which gives 1. A line needs
  // no full set of fields to count, as "B" shows.
  const Case cases[] = {
      {"empty file", "", 0},
      {"Ctrl-Z first", "\x1A" + std::string(kSampleLine), 0},
      {"Ctrl-Z after the last line", std::string(kSampleLine) + kSampleLine + "\x1A", 2},
      {"Ctrl-Z after a blank line", std::string(kSampleLine) + "\r\n\x1A" + kSampleLine, 1},
      {"lone LF line ends", "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",\"YYY\",\"6\",\"7\";\n\"B\";\n", 2},
      {"blank lines hold no BBS", "\r\n\r\n" + std::string(kSampleLine) + "\r\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBbsList(c.contents, 100).size(), c.count) << c.what;
}

TEST_F(BbsListTest, FieldsAreReadAsStoredAndAttributesWithoutCase) {
  std::vector<BbsEntry> read = ParseBbsList(
      "\"ABCDEFGHIJKLMNOPQRSTUVWXY\",\"\",\"2400\",\"\",\"\",\"\",\"ynY\",\"\",\"\";\r\n"
      "\"lower case\",\"1\",\"2\",\"3\",\"4\",\"5\",\"x?N\",\"d1\",\"d2\";\r\n",
      100);
  ASSERT_EQ(read.size(), 2u);
  // The 25-character name keeps 20, and the next field is read correctly.
  EXPECT_EQ(read[0].Name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(read[0].PhoneNum, "");
  EXPECT_EQ(read[0].Speed, "2400");
  EXPECT_TRUE(read[0].Pay);
  EXPECT_FALSE(read[0].CdRom);
  EXPECT_TRUE(read[0].MessageNetworks);
  EXPECT_EQ(read[1].Name, "lower case");
  EXPECT_EQ(read[1].Sysop, "5");
  // 'x' and '?' are neither Y nor N and read as no, so the line is written back with "NNN".
  EXPECT_FALSE(read[1].Pay);
  EXPECT_FALSE(read[1].CdRom);
  EXPECT_EQ(read[1].Description2, "d2");
  // Written back canonically: upper-case letters, N for anything else.
  EXPECT_EQ(FormatBbsLine(read[0]), "\"ABCDEFGHIJKLMNOPQRST\",\"\",\"2400\",\"\",\"\",\"\",\"YNY\",\"\",\"\";\r\n");
  EXPECT_EQ(FormatBbsLine(read[1]), "\"lower case\",\"1\",\"2\",\"3\",\"4\",\"5\",\"NNN\",\"d1\",\"d2\";\r\n");
}

TEST_F(BbsListTest, DamagedLinesNeverRunIntoTheNextLine) {
  // The first name runs to its second quote, so the comma belongs to it, and the stray x is
  // dropped with the rest of that line. The last line has no closing quote and no line end: the
  // number keeps the 555-1 that is there and the fields after it stay empty.
  std::vector<BbsEntry> read = ParseBbsList(
      "\"Open name,\"x\r\n" + std::string(kSampleLine) + "\"Cut off\",\"555-1", 100);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].Name, "Open name,");
  EXPECT_EQ(read[1], Sample("Night Owl"));
  EXPECT_EQ(read[2].Name, "Cut off");
  EXPECT_EQ(read[2].PhoneNum, "555-1");
  EXPECT_EQ(read[2].Speed, "");
}

TEST_F(BbsListTest, TheReadingWithLinesNamesWhatTheDoorReadsDifferently) {
  const std::string contents = std::string(kSampleLine) +                           // 1: sound
                               "\"Joe's \"Best\" BBS\",\"1\",\"2\",\"3\",\"4\",\"5\",\"NNN\",\"\",\"\";\r\n" +  // 2
                               "\r\n" +                                               // 3: blank
                               "\"ABCDEFGHIJKLMNOPQRSTUVWXY\",\"\",\"2400\",\"\",\"\",\"\",\"ynQ\",\"\",\"\";x\r\n" +  // 4
                               "\"A\", \"B\"\r\n" +                                      // 5: blank after a comma
                               "\"Cut off\",\"555-1\r\n" +                               // 6
                               "\x1A\r\n" + kSampleLine;                                // 7, 8: left unread
  ListReading reading = ReadBbsListLines(contents, 100);
  EXPECT_EQ(reading.entries, ParseBbsList(contents, 100));
  ASSERT_EQ(reading.lines.size(), 8u);
  struct Expected {
    int entry;
    std::vector<std::string> faults;  // the start of each
  };
  const Expected expected[] = {
      {1, {}},
      {2, {"the name ends at a double quote followed by '\"Best\" BBS\","}},
      {0, {"a blank line"}},
      {3, {"the name is 25 characters; the door keeps the first 20", "Message Networks is 'Q', neither Y nor N",
           "the door ignores what follows the line's closing \";: 'x'"}},
      {4, {"the name ends at a double quote followed by '\", \"B\"'"}},
      {5, {"ends inside the number"}},
      {0, {}},
      {0, {"the door stops reading at the Ctrl-Z that begins line 7"}},
  };
  for (std::size_t i = 0; i < reading.lines.size(); ++i) {
    const ListLine& line = reading.lines[i];
    EXPECT_EQ(line.number, static_cast<int>(i + 1));
    EXPECT_EQ(line.entry, expected[i].entry) << line.number;
    ASSERT_EQ(line.faults.size(), expected[i].faults.size()) << line.number;
    for (std::size_t f = 0; f < line.faults.size(); ++f)
      EXPECT_TRUE(line.faults[f].starts_with(expected[i].faults[f])) << line.number << ": " << line.faults[f];
  }
  EXPECT_FALSE(reading.Sound());
  EXPECT_TRUE(ReadBbsListLines(std::string(kSampleLine) + "\x1A", 100).Sound());

  // Lines past the limit are faults too: a save would lose them.
  ListReading full = ReadBbsListLines(std::string(kSampleLine) + kSampleLine, 1);
  EXPECT_TRUE(full.truncated);
  ASSERT_EQ(full.lines.size(), 2u);
  EXPECT_EQ(full.lines[1].faults, std::vector<std::string>{"the door keeps 1 entries and stops before line 2"});
}

TEST_F(BbsListTest, EveryCutOfAFileIsReadWithoutHarm) {
  std::string file = std::string(kSampleLine) + kSampleLine;
  // The text ends once at each possible byte, inside fields, quotes and line ends. A cut may leave
  // a partial entry, but not more than the two lines there are.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    std::vector<BbsEntry> read = ParseBbsList(file.substr(0, length), 100);
    EXPECT_LE(read.size(), 2u);
  }
  // Bytes of every value, quotes and line ends among them.
  std::string noise;
  // i * 37 alone would repeat every 256 bytes; i / 7 shifts the pattern as it goes. For i = 7 the
  // sum is 259 + 1 = 260, which the mask turns into 4.
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 37 + i / 7) & 0xFF));
  EXPECT_LE(ParseBbsList(noise, 100).size(), 100u);
}

TEST_F(BbsListTest, LoadAppendsAndAMissingFileIsAnIoError) {
  try {
    LoadBbsList();
    FAIL() << "no error";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, 2);
  }
  // The name is in small letters here, and LoadBbsList has to find it all the same.
  Write("vantrell.dat", std::string(kSampleLine) + kSampleLine);
  LoadBbsList();
  EXPECT_EQ(BbsList.Count(), 2);
  EXPECT_EQ(BbsList.Entry(2), Sample("Night Owl"));
  EXPECT_EQ(BbsList.StoredCount(), 2);
}

TEST_F(BbsListTest, SaveRewritesCanonicallyAndKeepsWhatOthersSaved) {
  Write("VANTRELL.DAT", "\"Hand Made\",\"1\",\"2\",\"3\",\"4\",\"5\",\"yny\",\"\",\"\";\r\n");
  LoadBbsList();
  ASSERT_TRUE(BbsList.AddSlot());
  BbsList.Entry(BbsList.Count()) = Sample("Ours");
  // Another node saved an entry after this one loaded.
  Write("VANTRELL.DAT", "\"Hand Made\",\"1\",\"2\",\"3\",\"4\",\"5\",\"yny\",\"\",\"\";\r\n" +
                            SampleLine("Theirs"));
  // The save has to merge with the file as it is now: Theirs, which this process never loaded,
  // keeps its place and Ours goes behind it. Writing the table as loaded would give two lines and
  // lose the other node's entry.
  SaveBbsList();
  EXPECT_EQ(Read("VANTRELL.DAT"), "\"Hand Made\",\"1\",\"2\",\"3\",\"4\",\"5\",\"YNY\",\"\",\"\";\r\n" +
                                      SampleLine("Theirs") + SampleLine("Ours"));
  ASSERT_EQ(BbsList.Count(), 3);
  EXPECT_EQ(BbsList.Entry(2).Name, "Theirs");
  EXPECT_EQ(BbsList.Entry(3).Name, "Ours");
  EXPECT_EQ(BbsList.StoredCount(), 3);
  EXPECT_TRUE(fs::exists("VANTRELL.LCK"));
  EXPECT_FALSE(fs::exists("VANTRELL.$$$"));
}

// A save killed at each of its changes, a torn write included: the list is
// the old file or the new one, a VANTRELL.$$$ left behind is replaced by the
// next save, and that save keeps every entry saved before it.
TEST_F(BbsListTest, ASaveKilledAtAnyMomentLeavesTheOldListOrTheNew) {
  const std::string old_list = SampleLine("One") + SampleLine("Two");
  for (bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn" : "whole");
    int old_seen = 0, new_seen = 0;
    // Puts the file and the table back to two saved entries and one unsaved. It runs again at the
    // end of each check, because the check saves an entry of its own and the next kill has to
    // start from the same state.
    auto prepare = [&] {
      Write("VANTRELL.DAT", old_list);
      BbsList.Clear();
      LoadBbsList();
      ASSERT_TRUE(BbsList.AddSlot());
      BbsList.Entry(BbsList.Count()) = Sample("Killed");
    };
    prepare();
    std::uint64_t points = ForEveryKillPoint(
        [] { SaveBbsList(); },
        [&](std::uint64_t n) {
          SCOPED_TRACE("killed at change " + std::to_string(n));
          const std::string killed = Read("VANTRELL.DAT");
          if (killed == old_list) ++old_seen;
          if (killed == old_list + SampleLine("Killed")) ++new_seen;
          EXPECT_TRUE(killed == old_list || killed == old_list + SampleLine("Killed")) << killed;

          // The next node's save, from the list as it loaded it.
          BbsList.Clear();
          LoadBbsList();
          const std::string loaded = Read("VANTRELL.DAT");
          ASSERT_TRUE(BbsList.AddSlot());
          BbsList.Entry(BbsList.Count()) = Sample("Next");
          EXPECT_TRUE(SaveBbsList());
          EXPECT_EQ(Read("VANTRELL.DAT"), loaded + SampleLine("Next"));
          EXPECT_FALSE(fs::exists("VANTRELL.$$$"));
          prepare();
        },
        torn);
    // The new file's data, its sync, the rename and the directory's sync.
    EXPECT_EQ(points, 4u);
    // Killed at the write, the sync or the rename, the save has not yet replaced the list; killed
    // at the directory's sync, it has. That makes 3 old and 1 new out of 4 points.
    EXPECT_EQ(old_seen, 3) << "until the rename the old list stays";
    EXPECT_EQ(new_seen, 1);
  }
}

TEST_F(BbsListTest, AFailedSaveLeavesThePreviousFileWhole) {
  const std::string before = std::string(kSampleLine) + kSampleLine;
  struct Case {
    FileOp op;
    int error;
  };
  for (Case c : {Case{FileOp::Write, 101}, Case{FileOp::Sync, 5}, Case{FileOp::Rename, 5}}) {
    Write("VANTRELL.DAT", before);
    BbsList.Clear();
    LoadBbsList();
    ASSERT_TRUE(BbsList.AddSlot());
    BbsList.Entry(BbsList.Count()) = Sample("Lost");
    // The hook answers a file operation with an error number, or with 0 to let it go on. The name
    // is matched only up to the dot, so VANTRELL.$$$ is covered as well as VANTRELL.DAT.
    SetFileFault([c](std::string_view path, FileOp op) {
      return op == c.op && path.find("VANTRELL.") != std::string_view::npos ? c.error : 0;
    });
    try {
      SaveBbsList();
      // FAIL would return from the test here, with the remaining cases not run; ADD_FAILURE
      // records the failure and carries on.
      ADD_FAILURE() << "no error";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.number, c.error);
    }
    SetFileFault({});
    EXPECT_EQ(Read("VANTRELL.DAT"), before);
    EXPECT_FALSE(fs::exists("VANTRELL.$$$"));
  }
}

// A save does not start a new list when the file is missing: it fails with 2, the same number as a
// load, and creates nothing under that name.
TEST_F(BbsListTest, SavingWithoutTheFileIsAnIoError) {
  ASSERT_TRUE(BbsList.AddSlot());
  try {
    SaveBbsList();
    FAIL() << "no error";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, 2);
  }
  EXPECT_FALSE(fs::exists("VANTRELL.DAT"));
}

TEST_F(BbsListTest, TheTableStopsAtTheSixteenBitCount) {
  std::string file;
  std::string line = FormatBbsLine(Sample("X"));
  for (int i = 0; i <= BbsTable::kMaxEntries; ++i) file += line;
  Write("VANTRELL.DAT", file);
  LoadBbsList();
  EXPECT_EQ(BbsList.Count(), BbsTable::kMaxEntries);
  EXPECT_TRUE(BbsList.Full());
  EXPECT_FALSE(BbsList.AddSlot());
  EXPECT_EQ(BbsList.Count(), BbsTable::kMaxEntries);
  // A save never drops the lines beyond the table.
  BbsList.DropLast();
  ASSERT_TRUE(BbsList.AddSlot());
  // The file has one line more than the table holds, so a rewrite from the table alone would
  // shorten it. The bytes must come out unchanged, though a slot was dropped and another added.
  SaveBbsList();
  EXPECT_EQ(Read("VANTRELL.DAT"), file);
}

TEST_F(BbsListTest, AddsFromSeveralProcessesAtOnceAllArrive) {
  Write("VANTRELL.DAT", kSampleLine);
  constexpr int kProcesses = 6;
  constexpr int kEntriesEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        BbsList.Clear();
        LoadBbsList();
        for (int i = 0; i < kEntriesEach; ++i) {
          if (!BbsList.AddSlot()) _exit(3);
          BbsList.Entry(BbsList.Count()) = Sample("Node " + std::to_string(p) + " #" + std::to_string(i));
          SaveBbsList();
        }
      } catch (...) {
        status = 2;
      }
      // A child that returned instead would run TearDown and delete the directory the other
      // processes still use. Status 3 means no free slot, 2 an exception, and 0 that its saves
      // threw nothing.
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  BbsList.Clear();
  LoadBbsList();
  // 1 + 6 * 15 = 91. The names are checked one by one as well, since the right total could still
  // hide a lost entry beside a doubled one.
  ASSERT_EQ(BbsList.Count(), 1 + kProcesses * kEntriesEach);
  std::set<std::string> names;
  for (const BbsEntry& e : BbsList.Entries()) names.insert(e.Name.str());
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kEntriesEach; ++i)
      EXPECT_TRUE(names.count("Node " + std::to_string(p) + " #" + std::to_string(i))) << p << " " << i;
}

}  // namespace

namespace {

// Every save keeps each line's tail whole: the door's, after reading the
// file again under the lock, and a change through ChangeBbsListFile.
TEST_F(BbsListTest, EverySaveKeepsEveryLinesTail) {
  const std::string first = "\"First\",\"555-201-7734\",\"2400\",\"S\",\"L\",\"O\",\"NNN\",\"\",\"\";#v1 {\"web_site\":\"a\"}\r\n";
  const std::string newer = "\"Newer\",\"555-201-7734\",\"2400\",\"S\",\"L\",\"O\",\"NNN\",\"\",\"\";#v7 kept as it is\r\n";
  Write("VANTRELL.DAT", first);
  LoadBbsList();
  ASSERT_TRUE(BbsList.AddSlot());
  BbsList.Entry(BbsList.Count()) = Sample("Ours");
  BbsList.Entry(BbsList.Count()).Tail = "#v1 {\"service\":[]}";
  Write("VANTRELL.DAT", first + newer);  // another node saved meanwhile
  ASSERT_TRUE(SaveBbsList());
  std::string ours = SampleLine("Ours");
  // The tail belongs between the closing "; and the CR LF, hence the position two bytes before the
  // end.
  ours.insert(ours.size() - 2, "#v1 {\"service\":[]}");
  EXPECT_EQ(Read("VANTRELL.DAT"), first + newer + ours);

  // The callback edits the entries it is given, and returning ListChangeResult::Write has the file
  // rewritten from them. Erasing the first entry must take its tail along and leave the other two
  // lines byte for byte.
  ASSERT_EQ(ChangeBbsListFile("VANTRELL.DAT", [](const std::string&, ListReading& reading) {
              reading.entries.erase(reading.entries.begin());
              return ListChangeResult::Write;
            }),
            0);
  EXPECT_EQ(Read("VANTRELL.DAT"), newer + ours);
}

}  // namespace
