/*
 * Breaks checks on purpose in both failure modes. With Abort, a death test matches the message on
 * the dying process's error output; with RunTimeError, the check must come out of RunDoorProgram
 * as code 201 and leave one line in the debug log.
 */
#include "session/invariant.h"

#include <gtest/gtest.h>

#include <span>

#include "session/byte_image.h"
#include "session/door_exit.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/kit_fixture.h"

using namespace vantrell;

namespace {

// An access past the end of a record the code sized itself.
void ReadsPastItsRecord() {
  // Four bytes from offset 2 would end at 6, two past the end of this record.
  std::uint8_t record[4] = {};
  (void)ReadU32(std::span<const std::uint8_t>(record), 2);
}

}  // namespace

TEST(InvariantDeathTest, ABrokenCheckAbortsWithItsFileLineAndCondition) {
  ASSERT_EQ(CurrentCheckFailure(), CheckFailure::Abort);
  const int size = 3;
  EXPECT_DEATH(VANTRELL_CHECK(size > 4), "invariant_test.cpp:[0-9]+: check failed: size > 4");
  EXPECT_DEATH(ReadsPastItsRecord(), "byte_image.h:[0-9]+: check failed: ");
}

class InvariantInTheDoor : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    SetCheckFailure(CheckFailure::RunTimeError);
    // A skip in SetUp keeps the test body from running, but TearDown still runs and restores the
    // mode.
    if (CurrentCheckFailure() == CheckFailure::Abort) GTEST_SKIP() << "this build aborts on every broken check";
    Session.DebugOn = true;
    Session.NodeText = "01";
  }
  void TearDown() override {
    // The mode outlives the fixture, and the death test above requires Abort when it starts.
    SetCheckFailure(CheckFailure::Abort);
    KitTest::TearDown();
  }
};

TEST_F(InvariantInTheDoor, ABrokenCheckIsRunTimeError201AndADebugLineNamingIt) {
  EXPECT_EQ(RunDoorProgram(ReadsPastItsRecord), 201);
  EXPECT_EQ(Exit.ErrorNumber, 201);
  const std::vector<std::string> lines = hudson_test::DebugMessages(dir_.string(), "01");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Check failed at byte_image.h:")) << lines[0];
  EXPECT_NE(lines[0].find("offset"), std::string::npos) << lines[0];
}
