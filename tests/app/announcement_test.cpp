/*
 * Tests the announcement of a new board in two layers. ExpandTemplate is run on texts alone, to
 * fix how quotes, keywords and line ends become message lines. PostAnnouncement is run in a
 * scratch directory against real Hudson and JAM bases, which are then read back with the test
 * readers. The posting tests steer it through globals such as Session, BoardNumber, MsgBase,
 * MsgBasePath and BbsList, which must be set before the call; those the fixture does not reset are
 * put back by the test that changed them.
 */
#include "platform/fakes.h"
#include "app/announcement.h"
#include "app/list_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/bbs_list.h"
#include "app/config.h"
#include "msgbase/jam_post.h"
#include "msgbase/post_msg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"

using namespace vantrell;

namespace {

using ::testing::ElementsAreArray;

// These three lines only have to be skipped to reach the template. The posting tests go by
// BoardNumber and MsgBasePath instead, so the paths here need not exist.
const std::string kSettings = "5; board for announcements\r\nC:\\BBS\\NODE1;\r\nC:\\BBS\\MSG;\r\n";

// The values are positional and all different, so a keyword that picks the wrong field shows in
// the result.
AnnouncementFields SampleFields() {
  return {"Night Owl",    "555-1234",     "14400",        "Maximus",
          "Springfield",  "J. Doe",       "Home Port",    "01-08-94",
          "Files galore", "Chat nightly", "bbs.example.org:2323", "https://bbs.example.org/"};
}

struct TemplateCase {
  std::string name;
  std::string body;  // what follows the three setting lines
  std::vector<std::string> lines;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the object's
// bytes.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

class TemplateExpansion : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateExpansion, GivesTheMessageLines) {
  // Copied into plain strings so that the matcher can compare them and print the differences.
  std::vector<std::string> got;
  for (const auto& line : ExpandTemplate(kSettings + GetParam().body, SampleFields())) got.push_back(line.str());
  EXPECT_THAT(got, ElementsAreArray(GetParam().lines));
}

// With the five characters of 14400 this makes 79, which leaves room for the carriage return in a
// line of 80. One more x fills the line and the return is lost.
const std::string k74(74, 'x');

// A line's text stands between two quotes, and an empty pair ends the template. The character
// after a keyword is copied unread, just like the first of a line, so in " %SPEED%%x" the third
// percent sign opens nothing and the result is " 14400%x". When the file ends early, the text read
// so far still becomes a line, but an unfinished keyword is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateExpansion,
    ::testing::Values(
        TemplateCase{"EveryKeywordInAnyCase",
                     "\" %newbbs% %PhoneNum% %Speed% %SOFTWARE%\"\r\n"
                     "\" %location% %sysop% %bbs% %date%\"\r\n"
                     "\" %Description1% / %DESCRIPTION2%\"\r\n\"\"\r\n",
                     {" Night Owl 555-1234 14400 Maximus\r", " Springfield J. Doe Home Port 01-08-94\r",
                      " Files galore / Chat nightly\r"}},
        TemplateCase{"TheInternetAddressAndWebSite", "\" telnet://%address%/ %WebSite%\"\r\n\"\"\r\n",
                     {" telnet://bbs.example.org:2323/ https://bbs.example.org/\r"}},
        TemplateCase{"LowerCaseBbs", "\"Welcome to %bbs%!\"\r\n\"\"\r\n", {"Welcome to Home Port!\r"}},
        TemplateCase{"KeywordAfterABlank", "\" %NEWBBS%\"\r\n\"\"\r\n", {" Night Owl\r"}},
        // The first character is literal, so the percent signs pair up
        // differently: " " is a keyword naming nothing, SYSOP is plain text,
        // and its closing percent sign opens a keyword that runs to the end.
        TemplateCase{"KeywordAsFirstCharacter", "\"%NEWBBS% %SYSOP%\"\r\n\"\"\r\n", {"%NEWBBSSYSOP\r"}},
        TemplateCase{"CharacterAfterAKeywordIsLiteral", "\" %SPEED%%x\"\r\n\"\"\r\n", {" 14400%x\r"}},
        TemplateCase{"UnknownKeywordDropped", "\"a %FOO% b\"\r\n\"\"\r\n", {"a  b\r"}},
        TemplateCase{"SeventyNineCharactersKeepTheirCr", "\"" + k74 + "%SPEED%\"\r\n\"\"\r\n",
                     {k74 + "14400\r"}},
        TemplateCase{"EightyCharactersLoseTheirCr", "\"x" + k74 + "%SPEED%\"\r\n\"\"\r\n",
                     {"x" + k74 + "14400"}},
        TemplateCase{"TerminatorRightAfterTheSettings", "\"\"\r\n\"never read\"\r\n", {}},
        TemplateCase{"RestOfTheLineIgnored", "\"Hello\" a comment with %signs\r\n\"\"\r\n", {"Hello\r"}},
        TemplateCase{"LoneLineFeeds", "\"one\"\n\"two\"\n\"\"\n", {"one\r", "two\r"}},
        TemplateCase{"EndOfFileWithoutTerminator", "\"one\"\r\n\"two\"", {"one\r", "two\r"}},
        TemplateCase{"EndOfFileInsideAText", "\"one\"\r\n\"unfinished", {"one\r", "unfinished\r"}},
        TemplateCase{"EndOfFileInsideAKeyword", "\"one %NEWB", {"one \r"}},
        TemplateCase{"EmptyTemplate", "", {}}),
    [](const auto& info) { return info.param.name; });

TEST(TemplateExpansionLimits, SettingsWithoutLineEndsGiveNoTemplate) {
  // Without line ends, skipping the three setting lines uses up the whole text.
  EXPECT_TRUE(ExpandTemplate("5;", SampleFields()).empty());
}

TEST(TemplateExpansionLimits, StopsAt210Lines) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "\"line " + std::to_string(i) + "\"\r\n";
  auto lines = ExpandTemplate(kSettings + body, SampleFields());
  ASSERT_EQ(lines.size(), 210u);
  EXPECT_EQ(lines.back().view(), "line 209\r");
}

class PostAnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock gives the date and time of a posted header known values.
    UseClock(&clock_);
    Session = DoorSession{};
    Session.HostKind = BbsType::RA200;
    Session.BbsName = "Home Port";
    previous_dir_ = CurrentDirectory().value_or(".");
    // VANTRELL.CFG is looked for in the current directory, so the process moves into the scratch
    // directory, and each test writes its own file there.
    ASSERT_EQ(ChangeDirectory(scratch_.path()), 0);
    hudson_test::CreateEmptyBase(scratch_.path() + "msg");
    BoardNumber = 5;
    // The backslash is on purpose: a DOS-style path has to reach the msg directory made above.
    MsgBasePath = "msg\\";
    BbsList.Clear();
    // The entry announced is the last one of the list, here also the only one.
    ASSERT_TRUE(BbsList.AddSlot());
    BbsEntry& entry = BbsList.Entry(1);
    entry.Name = "The Night Owl Board";
    entry.PhoneNum = "555-1234";
    entry.Speed = "14400";
  }
  void TearDown() override {
    // Members are destroyed after TearDown, so the process leaves the scratch directory while
    // scratch_ still exists.
    ChangeDirectory(previous_dir_);
    BbsList.Clear();
    // clock_ dies with the fixture, so the global must stop pointing at it.
    UseClock(nullptr);
  }

  FakeClock clock_{TimeOfDay{1994, 1, 8, 21, 7, 45, 0}};
  hudson_test::ScratchDir scratch_;
  std::string previous_dir_;
};

TEST_F(PostAnnouncementTest, PostsTheLastEntryToTheConfiguredBoard) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG",
                          kSettings + "\"New on %bbs%: %NEWBBS%\"\r\n\" Call %PHONENUM% at %SPEED%\"\r\n\"\"\r\n");
  PostAnnouncement();
  EXPECT_EQ(AnnouncementResult, 0);

  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(scratch_.path() + "msg");
  EXPECT_THAT(base.problems, ::testing::IsEmpty());
  ASSERT_EQ(base.headers.size(), 1u);
  const MsgHdrRecord& header = base.headers[0];
  EXPECT_EQ(header.WhoTo.view(), "All");
  EXPECT_EQ(header.WhoFrom.view(), "Vantrell BBS-List");
  EXPECT_EQ(header.Subject.view(), "New BBS Posted by Vantrell 2.0 - The Night Owl Board");
  EXPECT_EQ(header.Board, 5);
  EXPECT_EQ(header.PostDate.view(), "01-08-94");
  // The header keeps hours and minutes only; the clock's 45 seconds are dropped.
  EXPECT_EQ(header.PostTime.view(), "21:07");
  EXPECT_EQ(header.MsgAttr, 0x40);
  EXPECT_EQ(header.NetAttr, 0);
  EXPECT_EQ(header.Cost, 0);
  // The counters start at 0, so index 4 is board 5.
  EXPECT_EQ(base.ActiveMsgs[4], 1);
  // The kit's own identification line, marked by the control character 01h, comes before the
  // template's lines.
  EXPECT_EQ(base.TextOf(header), "\x01PID: Morrix 4.1/bA\rNew on Home Port: The Night Owl Board\r Call 555-1234 at 14400\r");
}

TEST_F(PostAnnouncementTest, TerminatorAloneGivesOnlyTheIdentificationLine) {
  // An empty template is no failure: the message is still posted, and the text after the
  // terminator is not read.
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG", kSettings + "\"\"\r\n\"not part\"\r\n");
  PostAnnouncement();
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(scratch_.path() + "msg");
  ASSERT_EQ(base.headers.size(), 1u);
  EXPECT_EQ(base.TextOf(base.headers[0]), "\x01PID: Morrix 4.1/bA\r");
}

TEST_F(PostAnnouncementTest, ABoardOutsideTheBaseIsRefusedQuietly) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG", kSettings + "\"x\"\r\n\"\"\r\n");
  // A Hudson base has boards 1 to 200, so 201 is the first one outside. The refusal shows only in
  // AnnouncementResult; the call returns and the base stays byte for byte the same.
  BoardNumber = 201;
  auto before = hudson_test::SnapshotBase(scratch_.path() + "msg");
  PostAnnouncement();
  EXPECT_EQ(AnnouncementResult, 8);
  EXPECT_EQ(hudson_test::SnapshotBase(scratch_.path() + "msg"), before);
}

// A JAM area needs no Hudson host and no board of a Hudson base: any board
// but 0 announces.
TEST_F(PostAnnouncementTest, IntoAJamAreaTheSameMessageWithoutTheKitLine) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG",
                          kSettings + "\"New on %bbs%: %NEWBBS%\"\r\n\" Call %PHONENUM% at %SPEED%\"\r\n\"\"\r\n");
  Session.HostKind = BbsType::BbsTypeNone;
  BoardNumber = 201;
  // The two flags are whether the area is echoed and whether a missing area may be created. Here
  // it is local and does not exist yet, so the post has to create it.
  MsgBase = MessageBaseSetting{MsgBaseKind::Jam, false, true};
  MsgBasePath = "msg/bbsads";
  PostAnnouncement();
  EXPECT_EQ(AnnouncementResult, 0);

  jam_test::JamAreaContents area = jam_test::ReadJamArea(scratch_.path() + "msg/bbsads");
  EXPECT_THAT(area.problems, ::testing::IsEmpty());
  ASSERT_EQ(area.messages.size(), 1u);
  const jam_test::JamMessage& m = area.messages[0];
  EXPECT_EQ(m.Sender(), "Vantrell BBS-List");
  EXPECT_EQ(m.Receiver(), "All");
  EXPECT_EQ(m.Subject(), "New BBS Posted by Vantrell 2.0 - The Night Owl Board");
  // JAM has a subfield for the program's identification, so it does not stand in the message text
  // as it does in a Hudson base.
  EXPECT_EQ(m.Subfield(7), "Vantrell 2.0");
  EXPECT_EQ(m.text, "New on Home Port: The Night Owl Board\r Call 555-1234 at 14400\r");
  // A local area has nothing to send on, so no list for the tosser is started.
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() + "msg/echomail.jam"));
  // SetUp does not reset MsgBase, so without this line later tests would post to JAM as well.
  MsgBase = MessageBaseSetting{};
}

TEST_F(PostAnnouncementTest, AnEchoedJamAreaIsListedForTheTosser) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG", kSettings + "\"x\"\r\n\"\"\r\n");
  MsgBase = MessageBaseSetting{MsgBaseKind::Jam, true, true};
  MsgBasePath = "msg/ads";
  PostAnnouncement();
  EXPECT_EQ(AnnouncementResult, 0);
  // The tosser runs elsewhere: it is given the area's whole path.
  const std::string whole = std::filesystem::canonical(scratch_.path()).string() + "/msg/ads\n";
  EXPECT_EQ(hudson_test::ReadBytes(scratch_.path() + "msg/echomail.jam"), whole);

  // The variable names another file for the list. It belongs to the whole process, so it is
  // removed right after the post.
  setenv("MX_ECHOMAIL", (scratch_.path() + "toss.lst").c_str(), 1);
  PostAnnouncement();
  unsetenv("MX_ECHOMAIL");
  EXPECT_EQ(hudson_test::ReadBytes(scratch_.path() + "toss.lst"), whole);
  // Both posts went into the same area; only the place of the list changed between them.
  EXPECT_EQ(jam_test::ReadJamArea(scratch_.path() + "msg/ads").messages.size(), 2u);
  MsgBase = MessageBaseSetting{};
}

// With the system's address set, the echoed announcements carry its MSGID
// and origin; a local JAM area's stays as it was.
TEST_F(PostAnnouncementTest, WithAnAddressEchoedAnnouncementsCarryAMsgId) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG", kSettings + "\"x\"\r\n\"\"\r\n");
  // Three posts follow with the same address: an echoed JAM area, a local JAM area and the Hudson
  // base. Only the local area's message must come out without a MSGID.
  DoorListSettings.system_address = "1:234/567";
  MsgBase = MessageBaseSetting{MsgBaseKind::Jam, true, true};
  MsgBasePath = "msg/ads";
  PostAnnouncement();
  MsgBase = MessageBaseSetting{MsgBaseKind::Jam, false, true};
  MsgBasePath = "msg/local";
  PostAnnouncement();
  MsgBase = MessageBaseSetting{};
  MsgBasePath = "msg\\";
  PostAnnouncement();
  // Put back before the first check, so that a failing one cannot leave the address set for later
  // tests.
  DoorListSettings = ListSettings{};

  const jam_test::JamMessage echoed = jam_test::ReadJamArea(scratch_.path() + "msg/ads").messages.at(0);
  // The MSGID is the address, a blank and eight hexadecimal digits. The digits are not fixed by
  // the test, hence the pattern.
  EXPECT_THAT(echoed.Subfield(4), ::testing::MatchesRegex("1:234/567 [0-9a-f]{8}"));
  EXPECT_EQ(echoed.Subfield(0), "1:234/567");
  EXPECT_EQ(jam_test::ReadJamArea(scratch_.path() + "msg/local").messages.at(0).Subfield(4), "");
  const hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(scratch_.path() + "msg");
  ASSERT_EQ(base.headers.size(), 1u);
  // In a Hudson base the MSGID is a control line of the text, after the identification line and
  // before the template's "x".
  EXPECT_THAT(base.TextOf(base.headers[0]), ::testing::MatchesRegex("\x01PID: Morrix 4.1/bA\r\x01MSGID: 1:234/567 [0-9a-f]{8}\rx\r"));
  // The net is the middle part of 1:234/567.
  EXPECT_EQ(base.headers[0].OrigNet, 234);
  EXPECT_EQ(base.headers[0].MsgAttr, 0x40);
}

TEST_F(PostAnnouncementTest, AMissingJamAreaIsSkippedUnlessItMayBeCreated) {
  hudson_test::WriteBytes(scratch_.path() + "VANTRELL.CFG", kSettings + "\"x\"\r\n\"\"\r\n");
  // With the last flag false a missing area may not be created, so the post is skipped with
  // kJamNoArea and no header file appears.
  MsgBase = MessageBaseSetting{MsgBaseKind::Jam, false, false};
  MsgBasePath = "msg/ads";
  PostAnnouncement();
  EXPECT_EQ(AnnouncementResult, kJamNoArea);
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() + "msg/ads.jhr"));
  MsgBase = MessageBaseSetting{};
}

TEST_F(PostAnnouncementTest, AMissingConfigurationEndsTheDoor) {
  // The scratch directory has no VANTRELL.CFG in this test. The ending arrives as an exception
  // with DOS error 2, file not found, and FAIL catches a call that simply returns.
  try {
    PostAnnouncement();
    FAIL() << "no ending";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, 2);
  }
}

}  // namespace
