// Messages into either base through one call: the network identity of
// echomail (MSGID, origin) where the system has an address, and nothing of
// it where it has none; the text cut into the base's lines.
#include "platform/fakes.h"
#include "app/message_post.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "msgbase/hudson_layout.h"
#include "msgbase/post_msg.h"
#include "platform/clock.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"

using namespace vantrell;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own scratch directory, a reset Session and a message whose MsgId and
// OriginAddress are not filled in, so an identity seen later was put there by the test or the call
// under test. list_ is only a path; no list file is made.
class MessagePostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HomeDir = scratch_.path();
    Session.NodeText = "1";
    Session.HostKind = BbsType::RA200;
    message_.WhoFrom = "Ada Marlowe";
    message_.WhoTo = "SBL";
    message_.Subject = "Quiet Harbor BBS";
    message_.Program = "Vantrell 2.0";
    message_.Lines = {"Name:          Quiet Harbor BBS\r"};
    list_ = scratch_.path() + "VANTRELL.DAT";
  }
  // clock_ dies with the fixture, so the pointer handed out in SetUp is withdrawn first.
  void TearDown() override { UseClock(nullptr); }

  FakeClock clock_;
  hudson_test::ScratchDir scratch_;
  OutgoingMessage message_;
  std::string list_;
};

// None of the three is a full zone:net/node address; "1:234" lacks the node. The same message_
// goes through all rounds, so a field filled by one would show, and the absent .MID file shows
// that a refused address leaves no serial file behind.
TEST_F(MessagePostTest, WithoutAnAddressEchomailIsPostedAsBefore) {
  for (const char* address : {"", "QHARBOR", "1:234"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(StampEchomail(message_, address, list_));
    EXPECT_TRUE(message_.MsgId.empty());
    EXPECT_TRUE(message_.OriginAddress.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() + "VANTRELL.MID"));
}

TEST_F(MessagePostTest, AJamEchoMessageCarriesMsgIdAndOrigin) {
  // The serials are kept beside the list where it really lies.
  std::filesystem::create_directory(scratch_.path() + "shared");
  // The link's target file does not exist, yet the serial file must land in shared/, so the link
  // is followed even then.
  std::filesystem::create_symlink(scratch_.path() + "shared/VANTRELL.DAT", list_);
  ASSERT_TRUE(StampEchomail(message_, "1:234/567", list_));
  EXPECT_TRUE(std::filesystem::exists(scratch_.path() + "shared/VANTRELL.MID"));
  EXPECT_THAT(message_.MsgId.str(), ::testing::MatchesRegex("1:234/567 [0-9a-f]{8}"));
  EXPECT_EQ(message_.OriginAddress, "1:234/567");
  // The copy starts with the first id, so a different id afterwards means the stamp replaced it
  // with a new serial.
  OutgoingMessage second = message_;
  ASSERT_TRUE(StampEchomail(second, "1:234/567", list_));
  EXPECT_NE(second.MsgId, message_.MsgId);

  MessageArea area;
  area.setting = {MsgBaseKind::Jam, true, true};
  area.path = scratch_.path() + "syncdata";
  ASSERT_EQ(PostToArea(message_, area), 0);
  const jam_test::JamAreaContents contents = jam_test::ReadJamArea(area.path);
  EXPECT_THAT(contents.problems, IsEmpty());
  ASSERT_EQ(contents.messages.size(), 1u);
  const jam_test::JamMessage& posted = contents.messages[0];
  using Subfield = std::pair<std::uint16_t, std::string>;
  // Contains leaves room for other subfields; 0 must hold the origin address and 4 the message id.
  EXPECT_THAT(posted.subfields, ::testing::Contains(Subfield{0, "1:234/567"}));
  EXPECT_THAT(posted.subfields, ::testing::Contains(Subfield{4, message_.MsgId.str()}));
  EXPECT_EQ(posted.msgid_crc, jam_test::IndexCrcOf(message_.MsgId.str()));
  EXPECT_EQ(posted.attribute & 0x01000000u, 0x01000000u);
  EXPECT_EQ(hudson_test::ReadBytes(scratch_.path() + "echomail.jam"), area.path + "\n");
}

TEST_F(MessagePostTest, AHudsonEchoMessageCarriesTheKludgeAndOriginFields) {
  const std::string base = scratch_.path() + "base/";
  hudson_test::CreateEmptyBase(base);
  // Set by hand instead of stamped, so the serial in the expected text is known beforehand.
  message_.MsgId = "2:250/10.3 0000abcd";
  message_.OriginAddress = "2:250/10.3";
  MessageArea area;
  area.path = base;
  area.board = 7;
  area.hudson_echomail = true;
  ASSERT_EQ(PostToArea(message_, area), 0);
  const hudson_test::HudsonBase read = hudson_test::ReadHudsonBase(base);
  EXPECT_THAT(read.problems, IsEmpty());
  ASSERT_EQ(read.headers.size(), 1u);
  const MsgHdrRecord& header = read.headers[0];
  EXPECT_EQ(read.TextOf(header),
            "\x01PID: Morrix 4.1/bA\r\x01MSGID: 2:250/10.3 0000abcd\rName:          Quiet Harbor BBS\r");
  EXPECT_EQ(header.Board, 7);
  EXPECT_EQ(header.MsgAttr, kHudsonAttrLocal | kHudsonAttrEchoOut);
  // 2:250/10.3 is split into zone 2, net 250 and node 10; the point, 3, is in none of these three
  // fields.
  EXPECT_EQ(header.OrigZone, 2);
  EXPECT_EQ(header.OrigNet, 250);
  EXPECT_EQ(header.OrigNode, 10);
}

// CR LF, a lone CR and a lone LF each end one line and come out as a single CR; an empty line is
// kept as a bare CR, and a last line without an end gets none. The 170 letters split into 80 + 80
// + 10, and only the last piece carries the CR, because the cuts are not line ends.
TEST(MessageLines, TextIsCutIntoTheBasesLines) {
  auto texts = [](std::string_view text) {
    std::vector<std::string> out;
    for (const BoundedText<80>& line : MessageLines(text)) out.push_back(line.str());
    return out;
  };
  EXPECT_THAT(texts("a\r\nb\rc\n\nd"), ElementsAre("a\r", "b\r", "c\r", "\r", "d"));
  const std::string long_line(170, 'j');
  EXPECT_THAT(texts(long_line + "\r"), ElementsAre(std::string(80, 'j'), std::string(80, 'j'), std::string(10, 'j') + "\r"));
  EXPECT_THAT(texts(""), IsEmpty());
}

}  // namespace
