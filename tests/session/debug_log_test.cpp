/*
 * Calls DebugLog and ExitInfoLog and reads back the file they leave in the fixture's directory.
 * SetUp turns debugging on with node text 01, so lines go to DEBUG01.MXD unless a test changes the
 * session. The tests then vary the clock, the node, the switch and the file faults.
 */
#include "session/debug_log.h"

#include <gtest/gtest.h>

#include "tests/support/kit_fixture.h"

using namespace vantrell;

class DebugLogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    Session.DebugOn = true;
    Session.NodeText = "01";
  }
};

TEST_F(DebugLogTest, LinesOfBothMarkersInterleaveInOneFile) {
  clock_.Set(TimeOfDay{1994, 12, 21, 11, 20, 12, 7});
  DebugLog("GetEnvironment Begin");
  ExitInfoLog("Reading...");
  DebugLog("");
  EXPECT_EQ(ReadFile("DEBUG01.MXD"),
            " % 12-21-94  11:20:12.07   GetEnvironment Begin\r\n"
            " * 12-21-94  11:20:12.07   Reading...\r\n"
            " % 12-21-94  11:20:12.07   \r\n");
}

TEST_F(DebugLogTest, ALineIsCutTo255Characters) {
  // The marker and time stamp take 27 characters, so 228 of the 255 letters remain. CR LF is not
  // part of the limit: 255 + 2 = 257 bytes.
  DebugLog(std::string(255, 'm'));
  std::string file = ReadFile("DEBUG01.MXD");
  ASSERT_EQ(file.size(), 257u);
  EXPECT_EQ(file.substr(0, 28), " % 01-08-94  12:00:00.00   m");
  EXPECT_EQ(file.substr(255), "\r\n");
}

TEST_F(DebugLogTest, NothingIsTouchedWhenDebuggingIsOff) {
  Session.DebugOn = false;
  DebugLog("GetEnvironment Begin");
  ExitInfoLog("Reading...");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DebugLogTest, TheFileFollowsTheNodeAndIsCreatedAgainWhenDeleted) {
  // The node's text names the file, not its number: 001 and 01 give two files.
  Session.NodeText = "001";
  DebugLog("one");
  Session.NodeText = "01";
  DebugLog("two");
  std::filesystem::remove(dir_ / "DEBUG01.MXD");
  DebugLog("three");
  EXPECT_EQ(MaskTimes(ReadFile("DEBUG001.MXD")), " % MM-DD-YY  HH:MM:SS.hh   one\r\n");
  EXPECT_EQ(MaskTimes(ReadFile("DEBUG01.MXD")), " % MM-DD-YY  HH:MM:SS.hh   three\r\n");
}

TEST_F(DebugLogTest, ALogThatCannotBeWrittenNeverStopsTheDoor) {
  for (FileOp failing : {FileOp::Open, FileOp::Write, FileOp::Close}) {
    SetFileFault([failing](std::string_view, FileOp op) { return op == failing ? 101 : 0; });
    EXPECT_EQ(EndingOf([] { DebugLog("disk full"); }), "returned");
  }
  // The injected fault is removed first, so that the missing directory is the one cause of failure
  // here.
  SetFileFault({});
  Session.HomeDir = Home() + "no-such-directory/";
  EXPECT_EQ(EndingOf([] { ExitInfoLog("nowhere"); }), "returned");
}
