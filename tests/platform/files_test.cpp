/*
 * Checks DOS-style file handling against a real directory tree: names are matched without regard
 * to case, wildcards are applied, failures come back as DOS error numbers and symbolic links are
 * followed. Each test gets a fresh tree whose names mix upper and lower case, so a lookup in
 * another spelling succeeds just when the directory is searched. The last test runs a series of
 * file changes in child processes that are ended at a chosen change, then looks at what is left on
 * disk.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/kill_points.h"

using namespace vantrell;

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests that run side by side apart. The path can repeat between runs,
    // so leftovers are removed before the tree is built.
    dir_ = fs::temp_directory_path() / ("vantrell-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Node1");
    Touch("Node1/EXITINFO.BBS", "x");
    Touch("Node1/door.sys", "y");
    Touch("Node1/ExitInfo.275", "z");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next line runs.
  void Touch(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Path(const std::string& name) const { return dir_.string() + "/" + name; }
  fs::path dir_;
};

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCaseAndBackslashes) {
  EXPECT_EQ(ResolvePath(Path("node1\\exitinfo.bbs")), Path("Node1/EXITINFO.BBS"));
  EXPECT_EQ(ResolvePath(Path("NODE1/DOOR.SYS")), Path("Node1/door.sys"));
  // A missing file keeps the name as written inside the directory as found.
  EXPECT_EQ(ResolvePath(Path("node1/NEW.DAT")), Path("Node1/NEW.DAT"));
}

TEST_F(FilesTest, WildcardsHaveTheirDosMeaning) {
  struct Case {
    const char* pattern;
    bool found;
  };
  // "2?5" finds ExitInfo.275, while "E?" is too short for EXITINFO. "DOOR" without an extension
  // does not match door.sys, and "NODE1" shows that a directory counts as an entry.
  const Case cases[] = {
      {"node1/EXITINFO.*", true}, {"node1/exitinfo.2?5", true}, {"node1/*.SYS", true},
      {"node1/EXIT*.BBS", true},  {"node1/*.*", true},          {"node1/EXITINFO.110", false},
      {"node1/E?.BBS", false},    {"node1/DOOR", false},        {"NODE1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(AnyEntryMatches(Path(c.pattern)), c.found) << c.pattern;
}

TEST_F(FilesTest, FailuresComeBackAsDosNumbers) {
  File file;
  // A missing directory gives 2 like a missing file, not the separate DOS number 3 for a path not
  // found.
  EXPECT_EQ(file.Open(Path("missing/none.dat"), File::Mode::Read), 2);
  EXPECT_EQ(file.Open(Path("node1/none.dat"), File::Mode::Read), 2);
  ASSERT_EQ(file.Open(Path("node1/new.dat"), File::Mode::Create), 0);
  EXPECT_EQ(file.WriteAt(0, "abc", 3), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(file.Size(&size), 0);
  EXPECT_EQ(size, 3u);
  // A nonzero result from the hook becomes the result of the operation, and 0 lets it proceed. The
  // final "abc" shows that the refused write left the file alone. The hook is cleared before the
  // close so that it does not reach later tests.
  SetFileFault([](std::string_view, FileOp op) { return op == FileOp::Write ? 101 : 0; });
  EXPECT_EQ(file.WriteAt(3, "d", 1), 101);
  SetFileFault({});
  EXPECT_EQ(file.Close(), 0);
  std::string contents;
  EXPECT_EQ(ReadWholeFile(Path("NODE1/NEW.DAT"), &contents), 0);
  EXPECT_EQ(contents, "abc");
}

TEST_F(FilesTest, LinksAreFollowedToTheFileTheyLeadTo) {
  fs::create_directories(dir_ / "Shared");
  Touch("Shared/VANTRELL.DAT", "list");
  fs::create_symlink("../Shared/VANTRELL.DAT", dir_ / "Node1/VANTRELL.DAT");  // relative to its directory
  fs::create_symlink(dir_ / "Node1/VANTRELL.DAT", dir_ / "Node1/LIST.LNK");    // a link to a link
  // A relative target is joined to the directory of the link, and the ".." is kept as text rather
  // than folded away.
  EXPECT_EQ(FollowLinks(Path("node1/vantrell.dat")), Path("Node1/../Shared/VANTRELL.DAT"));
  EXPECT_EQ(FollowLinks(Path("Node1/LIST.LNK")), Path("Node1/../Shared/VANTRELL.DAT"));
  EXPECT_EQ(FollowLinks(Path("Node1/door.sys")), Path("Node1/door.sys"));
  fs::create_symlink("LOOP", dir_ / "Node1/LOOP");
  EXPECT_EQ(FollowLinks(Path("Node1/LOOP")), Path("Node1/LOOP"));  // a link to itself ends
}

// Three appends and a rename, the step the kill points are counted through.
void AppendThreeAndRename(const std::string& path) {
  File file;
  if (file.Open(path, File::Mode::Append) != 0) return;
  // These three appends and the rename are the four counted changes; the open and the close add
  // none.
  for (const char* part : {"aaaa", "bbbb", "cccc"}) file.Append(part, 4);
  file.Close();
  RenameFile(path, path + ".done");
}

TEST_F(FilesTest, AChildEndsAtTheChangeATestNamesAndATornWriteLeavesHalf) {
  const std::string path = Path("log");
  auto read = [](const std::string& name) {
    std::stringstream text;
    text << std::ifstream(name).rdbuf();
    return text.str();
  };
  std::vector<std::string> seen;
  // A child ends just before change n: n = 1 leaves nothing, n = 3 leaves "aaaabbbb", and n = 4
  // leaves all twelve bytes without the rename. The log is removed after each kill, since the next
  // child would otherwise append to it. The run that gets through leaves the ".done" file.
  std::uint64_t points = ForEveryKillPoint([&] { AppendThreeAndRename(path); },
                                           [&](std::uint64_t) {
                                             seen.push_back(read(path));
                                             fs::remove(path);
                                           });
  EXPECT_EQ(points, 4u);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "aaaa", "aaaabbbb", "aaaabbbbcccc"}));
  EXPECT_EQ(read(path + ".done"), "aaaabbbbcccc");

  // With a torn write at change 2 the first append is whole and half of the second arrives: "aaaa"
  // and "bb".
  EXPECT_EQ(RunInChild(2, true, [&] { AppendThreeAndRename(Path("torn")); }), ChildEnd::Killed);
  EXPECT_EQ(read(Path("torn")), "aaaabb");
  // The parent's own writes are never counted.
  AppendThreeAndRename(Path("parent"));
  EXPECT_EQ(read(Path("parent.done")), "aaaabbbbcccc");
}
