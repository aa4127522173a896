// Network addresses as a sysop writes them, and MSGID serials that no two
// messages share.
#include "msgbase/echomail_id.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

TEST(EchomailId, AddressesAreReadAsWrittenAndOthersRefused) {
  struct Case {
    const char* text;
    std::optional<FtnAddress> expected;
  };
  // The numbers are zone, net, node and point, with point 0 when none is written. A domain after
  // "@" is accepted and dropped. Node 0 is valid but zone 0 is not, and text left over after the
  // address refuses it.
  const Case cases[] = {
      {"1:234/567", FtnAddress{1, 234, 567, 0}},
      {"2:250/10.3", FtnAddress{2, 250, 10, 3}},
      {"21:1/100@fsxnet", FtnAddress{21, 1, 100, 0}},
      {"1:234/0", FtnAddress{1, 234, 0, 0}},
      {"", std::nullopt},
      {"1:234", std::nullopt},
      {"0:234/567", std::nullopt},
      {"1:234/567.", std::nullopt},
      {"1:234/567 x", std::nullopt},
      {"1:70000/1", std::nullopt},
      {"QHARBOR", std::nullopt},
      {"1:2/3.4.5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFtnAddress(c.text), c.expected);
  }
  // The serial is eight lower-case hex digits, zero-filled. A point of 0 is left out of the
  // address.
  EXPECT_EQ(MsgIdText({2, 250, 10, 3}, 0xabc), "2:250/10.3 00000abc");
  EXPECT_EQ(MsgIdText({1, 234, 567, 0}, 0x12345678), "1:234/567 12345678");
}

TEST(EchomailId, SerialsRiseFromNowAndSurviveADamagedFile) {
  hudson_test::ScratchDir scratch;
  const std::string file = scratch.path() + "VANTRELL.MID";
  std::set<std::uint32_t> seen;
  // The clock stands still at 1000, so the rise from 1000 to 1004 has to come from the serial kept
  // in the file.
  for (int i = 0; i < 5; ++i) seen.insert(NextMsgIdSerial(file, 1000));
  EXPECT_EQ(seen, (std::set<std::uint32_t>{1000, 1001, 1002, 1003, 1004}));
  // A later clock moves them on; an earlier one never takes them back.
  EXPECT_EQ(NextMsgIdSerial(file, 5000), 5000u);
  // The file holds 5000, which is above the clock's 10, so the result is 5000 + 1.
  EXPECT_EQ(NextMsgIdSerial(file, 10), 5001u);
  hudson_test::WriteBytes(file, "garbage!");
  EXPECT_EQ(NextMsgIdSerial(file, 7000), 7000u);
  // 7000 is 1b58 in hex: the file keeps the last serial given out, and the unreadable text has
  // been replaced.
  EXPECT_EQ(hudson_test::ReadBytes(file), "00001b58\n");
  // Zero reports that the file could not be kept, here because its directory does not exist.
  EXPECT_EQ(NextMsgIdSerial(scratch.path() + "no/such/dir/VANTRELL.MID", 1), 0u);
}

}  // namespace
