// A full disk, for real: a small tmpfs filled to its last block (where the
// test may mount one; elsewhere the same failures come from the files
// layer's faults in the application and conversion tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/small_tmpfs.h"

using namespace vantrell;

namespace e2e {
namespace {

constexpr std::size_t kTmpfsBytes = 256 * 1024;

// The list's directory is full when a caller adds a board: the door ends
// with the write error, the list keeps its lines, nothing is left beside it,
// and the board is not announced.
TEST(FullDisk, AListThatCannotBeSavedIsNotAnnounced) {
  NodeDirectory shared;
  SmallTmpfs disk(shared.path(), kTmpfsBytes);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  shared.CopyExample();
  std::filesystem::remove_all(shared.File("msgbase"));
  const std::string list = *shared.Read("VANTRELL.DAT");
  disk.Fill();

  NodeDirectory node;
  PrepareNode(node);
  node.Link("VANTRELL.DAT", shared.File("VANTRELL.DAT"));
  const auto base = hudson_test::SnapshotBase(node.File("msgbase"));
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("A");
  for (const auto& [prompt, typed] : std::initializer_list<std::pair<std::string, std::string>>{
           {"Name of BBS: ", "Full Disk Board\r"}, {"Modem Speed: ", "9600\r"}, {"BBS Number:  ", "5550001111"},
           {"Software:    ", "Any\r"}, {"Location:    ", "Here\r"}, {"Sysop:       ", "Sam\r"},
           {"Enter two lines of description", "\r\r"}, {"Pay ", "n"}, {"CD-ROM ", "n"}, {"Message Networks ", "n"},
           {"Have you entered everything correctly (Y/n) ", "y"},
           {"Is it OK to post BBS into message base? (Y/n) ", "y"}}) {
    ASSERT_TRUE(door.WaitFor(prompt)) << prompt;
    door.Send(typed);
  }
  EXPECT_EQ(door.WaitExit(), 101) << "Disk write error";
  EXPECT_EQ(*shared.Read("VANTRELL.DAT"), list);
  EXPECT_FALSE(shared.Exists("VANTRELL.$$$"));
  EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
  EXPECT_NE(node.Read("Vant01.LOG").value_or("").find("Disk write error"), std::string::npos);
}

// The node's directory is full at start: the EXITINFO conversion fails with
// the write error, and the host finds its EXITINFO.BBS as it left it, no
// backup whole or partial, and no empty log.
TEST(FullDisk, ANodeDirectoryFullAtStartKeepsTheHostsFiles) {
  NodeDirectory node;
  SmallTmpfs disk(node.path(), kTmpfsBytes);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  PrepareNode(node);
  std::filesystem::remove_all(node.File("msgbase"));
  const std::string exit_info = *node.Read("EXITINFO.BBS");
  disk.Fill();

  DoorOptions options = CallerOptions(node);
  options.environment.emplace_back("MX_DEBUG", "ON");
  DoorProcess door(node, options);
  EXPECT_EQ(door.WaitExit(), 101);
  EXPECT_EQ(*node.Read("EXITINFO.BBS"), exit_info);
  for (const char* left : {"EXITINFO.276", "EXITINFO.$$$", "EXITINFO.TMP", "Vant01.LOG", "Vant01.ERR"})
    EXPECT_FALSE(node.Exists(left)) << left;
  for (const auto& entry : std::filesystem::directory_iterator(node.path()))
    EXPECT_GT(entry.file_size(), 0u) << entry.path();
}

}  // namespace
}  // namespace e2e
