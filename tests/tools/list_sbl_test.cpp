// vantrell-list publish, sync and remove --publish between systems that
// share an echo: each system its own list and its own area standing for the
// echo, a tosser step carrying messages across with the sender's address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/entry_tail.h"
#include "exchange/sbl_message.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"
#include "tests/support/sbl_samples.h"
#include "tests/support/sbl_tosser.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Plays systems A and B against each other, with C as the origin of messages put straight into B's
// area. The usual path is publish on A, a toss that copies A's new messages into B's area with A's
// address, then sync on B, after which B's list is looked up by name. What may change an imported
// entry hangs on the sender's name and address, so the three addresses must differ. State is kept
// in files between runs: stamps inside the list entries tell what was published, and a pointer
// file tells how far each area was read.
constexpr const char* kAddressA = "1:234/567";
constexpr const char* kAddressB = "2:250/10";
constexpr const char* kAddressC = "3:633/2";

// One system: its node directory with a list, its settings and its area.
struct System {
  e2e::NodeDirectory dir;
  // The tool runs inside the node directory, so the area it calls jam:sbl and this full path are
  // the same files.
  std::string area() const { return dir.File("sbl"); }
  ToolRun Tool(std::vector<std::string> args) const { return RunListTool(dir, std::move(args)); }
  std::vector<BbsEntry> Entries() const {
    // A missing list counts as an empty one, so a lookup then finds nothing instead of failing.
    const std::string contents = dir.Read("VANTRELL.DAT").value_or("");
    return ReadBbsListLines(contents, 32767).entries;
  }
  // The entry of that name in the shared schema; null when there is none.
  EntryObject Find(std::string_view name) const {
    for (const BbsEntry& entry : Entries()) {
      EntryObject object = EntryAsObject(entry);
      // The name must match exactly, case included, and the first match wins.
      if (TextAt(object, "name") == name) return object;
    }
    return {};
  }
};

// The entry as the network sees it: without what stays on each system.
nlohmann::json Shared(EntryObject object) {
  // The member "entry" holds the created and exported stamps, and "imported" is set only on the
  // receiving side, so both differ between two systems that hold the same board.
  object.erase("entry");
  object.erase("imported");
  object.erase("pay");
  object.erase("cd_rom");
  object.erase("message_networks");
  // Going through text gives a plain nlohmann::json, the same type the expected objects are parsed
  // into, where the order of the keys does not matter.
  return nlohmann::json::parse(object.dump());
}

// Gives each test two fresh systems: A with two boards to publish, B with one board of its own and
// an empty area. A's area is not made here; the first publish names it with a plus sign, as
// jam:+sbl, and it exists from then on.
class ListSblTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Harbor Light has to stay first: the tests edit and remove it as entry 1 and expect it in
    // message 1.
    a_.dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Harbor Light", "555-201-7734"),
                                          MadeUpBoard("Night Owl", "555-201-1111")}));
    a_.dir.Write("VANTRELL.INI", std::string("address = ") + kAddressA + "\n");
    b_.dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Local Pride", "555-444-1234")}));
    b_.dir.Write("VANTRELL.INI", std::string("address = ") + kAddressB + "\n");
    jam_test::CreateEmptyJamArea(b_.area());
  }

  // A publishes into its area, and the tosser carries what is new to B.
  void PublishAndToss(std::vector<std::string> options = {}) {
    // The command and area go in front, so callers pass only what they want added, such as
    // --force.
    options.insert(options.begin(), {"publish", "--area", "jam:+sbl"});
    const ToolRun run = a_.Tool(options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The mark returned by one toss is handed to the next; without it the second toss would carry
    // the first messages over again.
    tossed_ = TossJamArea(a_.area(), b_.area(), kAddressA, tossed_);
  }
  ToolRun SyncB(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"sync", "--area", "jam:sbl"};
    args.insert(args.end(), more.begin(), more.end());
    return b_.Tool(args);
  }

  System a_, b_;
  std::uint32_t tossed_ = 0;
};

TEST_F(ListSblTest, PublishPostsEachLocalEntryOnceAsEchomail) {
  // Adds a third board marked as imported. A plain publish must leave it out, so that a system
  // does not send on what it got from others.
  a_.dir.Write("VANTRELL.DAT",
               a_.dir.Read("VANTRELL.DAT").value() +
                   "\"From Afar\",\"\",\"\",\"\",\"\",\"\",\"NNN\",\"\",\"\";#v1 {\"imported\":true,\"service\":"
                   "[{\"protocol\":\"telnet\",\"address\":\"far.example\"}],\"entry\":{\"created\":{\"by\":\"X\"}}}\r\n");
  ToolRun run = a_.Tool({"publish", "--area", "jam:+sbl"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("published 2 entries into jam:+sbl"));

  const jam_test::JamAreaContents area = jam_test::ReadJamArea(a_.area());
  EXPECT_THAT(area.problems, IsEmpty());
  ASSERT_THAT(area.messages, SizeIs(2));
  const jam_test::JamMessage& first = area.messages[0];
  EXPECT_EQ(first.Receiver(), "SBL");
  EXPECT_EQ(first.Sender(), "Margo Tellier");
  EXPECT_EQ(first.Subject(), "Harbor Light");
  // The message id is the system's address, a blank and eight hexadecimal digits; the next check
  // makes sure that two messages of one run do not share it.
  EXPECT_THAT(first.Subfield(4), ::testing::MatchesRegex("1:234/567 [0-9a-f]{8}"));
  EXPECT_NE(first.Subfield(4), area.messages[1].Subfield(4));
  EXPECT_EQ(first.Subfield(0), kAddressA);
  // Only this bit is tested, whatever other attribute bits are set.
  EXPECT_EQ(first.attribute & 0x01000000u, 0x01000000u);
  // Lines end in a lone CR, so no LF may occur. The text holds a readable part first and then the
  // same board as JSON between its markers, which is the part a sync reads.
  EXPECT_THAT(first.text, AllOf(HasSubstr("Name:          Harbor Light\r"), HasSubstr("\rjson-begin\r{\r \"name\""),
                                HasSubstr("\r--- vantrell-list 2.0\r"), Not(HasSubstr("\n"))));
  // One line for the area, though two messages were written.
  EXPECT_EQ(a_.dir.Read("echomail.jam").value_or(""), a_.area() + "\n");
  // Publishing writes back into A's own list: the count, the area's receiver and the creator are
  // stamped on the entry, and the next publish decides by them.
  const EntryObject stamped = a_.Find("Harbor Light");
  EXPECT_EQ(stamped["entry"]["exported"]["count"], 1);
  EXPECT_EQ(stamped["entry"]["exported"]["to"], "sbl");
  EXPECT_EQ(stamped["entry"]["created"]["by"], "Margo Tellier");

  // Sent, not changed: nothing; changed, not a week old: nothing until forced.
  EXPECT_THAT(a_.Tool({"publish", "--area", "jam:sbl"}).out, HasSubstr("published 0 entries"));
  ASSERT_EQ(a_.Tool({"edit", "1", "--location", "Salem, MA"}).status, 0);
  EXPECT_THAT(a_.Tool({"publish", "--area", "jam:sbl"}).out, HasSubstr("published 0 entries"));
  // With a waiting time of 0 days the edited board goes out. That run also renews its stamp, so
  // --force right after it finds nothing changed: it lifts the wait, not the need for a change.
  EXPECT_THAT(a_.Tool({"publish", "--area", "jam:sbl", "--days", "0"}).out, HasSubstr("published 1 entry"));
  EXPECT_THAT(a_.Tool({"publish", "--area", "jam:sbl", "--force"}).out, HasSubstr("published 0 entries"));
  // Three, because --all also takes the unchanged boards and the imported one.
  EXPECT_THAT(a_.Tool({"publish", "--area", "jam:sbl", "--all"}).out, HasSubstr("published 3 entries"));
  // Sent by the first publish, by --days 0 and by --all; the runs that published 0 entries did not
  // raise the count.
  EXPECT_EQ(a_.Find("Harbor Light")["entry"]["exported"]["count"], 3);
}

TEST_F(ListSblTest, WithoutAnAddressTheMessagesGoOutPlainAndTheToolSaysSo) {
  // Without the settings file there is no address, and so nothing to build a message id from.
  a_.dir.Remove("VANTRELL.INI");
  const ToolRun run = a_.Tool({"publish", "--area", "jam:+sbl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr("sets no address"));
  const jam_test::JamAreaContents area = jam_test::ReadJamArea(a_.area());
  ASSERT_THAT(area.messages, SizeIs(2));
  EXPECT_EQ(area.messages[0].Subfield(4), "");
  // With no message id the CRC field holds all ones, and VANTRELL.MID is not created.
  EXPECT_EQ(area.messages[0].msgid_crc, 0xFFFFFFFFu);
  EXPECT_FALSE(a_.dir.Exists("VANTRELL.MID"));
  // An area name in neither the jam: form nor the path:board form is a usage error with a status
  // of its own.
  EXPECT_EQ(a_.Tool({"publish", "--area", "nowhere"}).status, 64);
}

TEST_F(ListSblTest, BoardsFlowFromOneSystemToTheOtherAndOnlyTheirCreatorChangesThem) {
  PublishAndToss();
  ToolRun run = SyncB();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("added Harbor Light from Margo Tellier@1:234/567 (message 1)"));
  EXPECT_THAT(run.out, HasSubstr("2 added, 0 updated, 0 removed, 0 refused"));
  const EntryObject arrived = b_.Find("Harbor Light");
  EXPECT_EQ(arrived["imported"], true);
  EXPECT_EQ(arrived["entry"]["created"]["by"], "Margo Tellier");
  EXPECT_EQ(arrived["entry"]["created"]["at"], kAddressA);
  // Apart from the local members, the board on B must equal the one on A, so no field is lost in
  // the message.
  EXPECT_EQ(Shared(arrived), Shared(a_.Find("Harbor Light")));
  // Index 0 is Local Pride, so the first arrival is index 1. Its number must also reach the phone
  // field of the list line, not only the tail.
  EXPECT_EQ(b_.Entries()[1].PhoneNum, "555-201-7734");
  // A second run reads nothing again.
  EXPECT_THAT(SyncB().out, HasSubstr("0 added, 0 updated, 0 removed, 0 refused"));

  // An update by its creator updates B.
  ASSERT_EQ(a_.Tool({"edit", "1", "--location", "Salem, MA"}).status, 0);
  // The edit comes right after the first publish, so without --force it would wait out the week
  // and nothing would be tossed.
  PublishAndToss({"--force"});
  EXPECT_THAT(SyncB().out, HasSubstr("updated Harbor Light from Margo Tellier@1:234/567"));
  EXPECT_EQ(b_.Find("Harbor Light")["location"], "Salem, MA");

  // The same name from another system, and a message for B's own board: refused.
  TossIntoJam(b_.area(), {"SBL", "Margo Tellier", "harbor light",
                          "json-begin\r{\"name\":\"harbor light\",\"service\":[{\"protocol\":\"telnet\",\"address\":"
                          "\"evil.example\"}]}\rjson-end\r",
                          kAddressC, ""});
  TossIntoJam(b_.area(), {"SBL", "Someone", "Local Pride",
                          "json-begin\r{\"name\":\"Local Pride\",\"service\":[{\"protocol\":\"telnet\",\"address\":"
                          "\"x.example\"}]}\rjson-end\r",
                          kAddressC, ""});
  run = SyncB({"--json"});
  // Refused messages do not make a sync fail: the status stays 0 and the reasons stand in the
  // output.
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json outcome = nlohmann::json::parse(run.out);
  ASSERT_THAT(outcome["refused"], SizeIs(2));
  EXPECT_EQ(outcome["refused"][0]["name"], "harbor light");
  EXPECT_EQ(outcome["refused"][0]["address"], kAddressC);
  EXPECT_THAT(outcome["refused"][0]["reason"].get<std::string>(), HasSubstr("came from 1:234/567, not from 3:633/2"));
  EXPECT_THAT(outcome["refused"][1]["reason"].get<std::string>(), HasSubstr("local entry"));
  // Neither refused message may leave a trace: both boards keep the location they had before.
  EXPECT_EQ(b_.Find("Harbor Light")["location"], "Salem, MA");
  EXPECT_EQ(TextAt(b_.Find("Local Pride"), "location"), "Fairhaven, MA");

  // A's removal removes it on B; B's own messages in its area are passed by.
  run = a_.Tool({"remove", "1", "--publish", "--area", "jam:sbl"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("published the removal of Harbor Light"));
  // Tossed directly, because PublishAndToss would run another publish first.
  tossed_ = TossJamArea(a_.area(), b_.area(), kAddressA, tossed_);
  // Puts one message of B's own into the area before the sync. Only Local Pride goes out, as the
  // other boards on B are imported, which gives the count of 1 passed by below.
  ASSERT_EQ(b_.Tool({"publish", "--area", "jam:sbl"}).status, 0);
  run = SyncB();
  EXPECT_THAT(run.out, HasSubstr("removed Harbor Light from Margo Tellier@1:234/567"));
  EXPECT_THAT(run.out, HasSubstr("1 removed, 0 refused; 1 of this system's own passed by"));
  EXPECT_TRUE(b_.Find("Harbor Light").is_null());
  EXPECT_FALSE(b_.Find("Night Owl").is_null());
}

// Synchronet's own messages, each field kept, in a JAM area (lone CRs, as a
// tosser stores them) and on a Hudson board (CR LF, as Synchronet writes).
TEST_F(ListSblTest, SynchronetsMessagesAreTakenInWithEveryField) {
  const std::string hudson = b_.dir.File("msgbase") + "/";
  std::filesystem::create_directories(hudson);
  hudson_test::CreateEmptyBase(hudson);
  for (const SblSample& sample : SblSamples()) {
    const std::string to(sample.to), from(sample.from), subject(sample.subject);
    // The last sample is a removal. It is kept out of the JAM area so that all three boards are
    // still there to be compared, and goes only to the Hudson board.
    if (&sample != &SblSamples().back())
      TossIntoJam(b_.area(), {to, from, subject, SampleBody(sample, "\r"), kAddressC, ""});
    // The message id ends in the sample's index behind seven zeros, 00000000 for the first, which
    // keeps the ids distinct and eight digits long for up to ten samples.
    TossIntoHudson(hudson, 9, {to, from, subject, SampleBody(sample, "\r\n"), kAddressC,
                               std::string(kAddressC) + " 0000000" + std::to_string(&sample - &SblSamples()[0])});
  }
  ASSERT_EQ(SyncB().status, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    const SblSample& sample = SblSamples()[i];
    SCOPED_TRACE(sample.subject);
    const std::string body(sample.body);
    // The marker and its line break are 11 characters, so begin is the first character of the
    // JSON, which runs up to the closing marker.
    const std::size_t begin = body.find("json-begin\n") + 11;
    const nlohmann::json expected = nlohmann::json::parse(body.substr(begin, body.find("json-end") - begin));
    const EntryObject taken = b_.Find(sample.subject);
    ASSERT_FALSE(taken.is_null());
    // Compared with the JSON as the sample has it, so a member the tool does not use itself must
    // survive as well.
    EXPECT_EQ(Shared(taken), expected);
    EXPECT_EQ(taken["entry"]["created"]["by"], sample.from);
  }

  // The same through the Hudson board, where the removal comes after them.
  b_.dir.Write("VANTRELL.DAT", "");
  const ToolRun run = b_.Tool({"sync", "--area", hudson + ":9"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Messages are taken in order: three boards are added, then message 4 removes one of them within
  // the same run.
  EXPECT_THAT(run.out, HasSubstr("3 added, 0 updated, 1 removed, 0 refused"));
  EXPECT_THAT(run.out, HasSubstr("from Juno Vale@3:633/2 (message 4)"));
  EXPECT_EQ(Shared(b_.Find("Copper Kettle"))["service"][2]["description"], "V.34");
  EXPECT_TRUE(b_.Find("Pixel Pantry & Co").is_null());
  // The last message read is kept per area: 3 in the JAM area, which did not get the removal, and
  // 4 on the Hudson board.
  EXPECT_EQ(b_.dir.Read("VANTRELL.PTR").value_or(""),
            "{\n \"jam:sbl\": 3,\n \"" + hudson + ":9\": 4\n}\n");
}

TEST_F(ListSblTest, APublishedHudsonMessageIsEchomailWithItsKludge) {
  const std::string hudson = a_.dir.File("msgbase") + "/";
  std::filesystem::create_directories(hudson);
  hudson_test::CreateEmptyBase(hudson);
  ToolRun run = a_.Tool({"publish", "--area", hudson + ":3"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(hudson);
  EXPECT_THAT(base.problems, IsEmpty());
  ASSERT_THAT(base.headers, SizeIs(2));
  const MsgHdrRecord& header = base.headers[0];
  EXPECT_EQ(header.Board, 3);
  EXPECT_EQ(header.WhoTo, "SBL");
  EXPECT_EQ(header.MsgAttr, 0x40 | 0x20);
  // The net part of A's address 1:234/567.
  EXPECT_EQ(header.OrigNet, 234);
  EXPECT_THAT(base.TextOf(header), ::testing::MatchesRegex("\x01PID: Morrix 4.1/bA\r\x01MSGID: 1:234/567 [0-9a-f]{8}\r"
                                                           "Name:          Harbor Light\r(.|\r)*"));
  // Another system reads it off its own board after a tosser's copy.
  const std::string other = b_.dir.File("msgbase") + "/";
  std::filesystem::create_directories(other);
  hudson_test::CreateEmptyBase(other);
  // The first 20 characters are the PID line with its CR. They are cut off, so that the copy
  // starts with the MSGID line, and the id field is left empty because the text already carries
  // it.
  TossIntoHudson(other, 3, {"SBL", "Margo Tellier", "Harbor Light", base.TextOf(header).substr(20), kAddressA, ""});
  run = b_.Tool({"sync", "--area", other + ":3"});
  EXPECT_THAT(run.out, HasSubstr("added Harbor Light from Margo Tellier@1:234/567"));
}

}  // namespace
