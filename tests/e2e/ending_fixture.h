// The fixture of the ending scenarios: a prepared node whose list and
// message base must come through every ending unchanged.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

namespace e2e {

using namespace vantrell;

class Endings : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    list = *node.Read("VANTRELL.DAT");
    base = hudson_test::SnapshotBase(node.File("msgbase"));
  }

  // Waits for the menu and starts the entry form, half filled.
  void IntoTheForm(DoorProcess& door) {
    ASSERT_TRUE(EnterInColor(door));
    door.Send("a");
    ASSERT_TRUE(door.WaitFor("Name of BBS: "));
    door.Send("Half Done\r");
    ASSERT_TRUE(door.WaitFor("Modem Speed: "));
    door.Send("2400\r");
    ASSERT_TRUE(door.WaitFor("BBS Number:  "));
    door.Send("55512");
    door.WaitQuiet(100ms);
  }

  // The door ended with code, logged reason once, and left every file whole.
  void ExpectEnding(DoorProcess& door, int code, const std::string& reason) {
    EXPECT_EQ(door.WaitExit(), code) << door.StandardError();
    EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{reason});
    EXPECT_FALSE(node.Exists("Vant01.LOG"));
    EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
    EXPECT_FALSE(node.Exists("EXITINFO.276"));
    EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
    EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
    EXPECT_EQ(door.StandardError(), "");
  }

  NodeDirectory node;
  std::string list;
  std::map<std::string, std::string> base;
};

}  // namespace e2e
