// An entry's tail: the shared schema's object merged with the nine fields,
// its line still read the same by a reader of the original layout, and the
// rules for internet addresses and VANTRELL.INI.
#include "app/entry_tail.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/entry_rules.h"
#include "app/list_settings.h"
#include "tests/support/original_layout.h"

using namespace vantrell;

namespace {


EntryObject Parsed(const char* json) { return EntryObject::parse(json); }

// Objects as other lists give them, and what must come back from the line.
const char* const kObjects[] = {
    // Only what the nine fields hold: no tail at all.
    R"({"name":"Plain Board","sysop":[{"name":"Ann"}],"service":[{"protocol":"modem","address":"555-201-4417","max_rate":14400}],"location":"Here","software":"Oakmoss","description":["One line"],"pay":false,"cd_rom":false,"message_networks":false})",
    // Longer than the fields: a 30-character name, a 25-character sysop, a
    // 25-character number, five description lines; an e-mail.
    R"({"name":"The Thirty Character Board Nam","sysop":[{"name":"Bartholomew Q. Fitzwilli","email":"bq@example.org"}],"service":[{"protocol":"modem","address":"+1 555 201 4417 ext 12345","max_rate":33600}],"location":"Truth or Consequences, NM","software":"Synchronet","description":["a","b","c","d","e"],"pay":false,"cd_rom":true,"message_networks":true})",
    // Internet services before the modem, unknown keys nested, provenance.
    R"({"name":"Net Only","service":[{"protocol":"telnet","address":"bbs.example.org","port":2323},{"protocol":"ssh","address":"bbs.example.org","port":2222},{"protocol":"modem","address":"555-000-1111"}],"web_site":"https://bbs.example.org/","first_online":"1994-03-01T00:00:00.000Z","terminal":{"nodes":4,"types":["ANSI","UTF-8"]},"network":[{"name":"FidoNet","address":"1:234/567"}],"entry":{"created":{"on":"2026-12-25T10:00:00.000Z","by":"Sysop","at":"1:234/567"}},"imported":true,"charset":"CP437","future_key":{"deep":[1,2,{"x":null}]},"pay":true,"cd_rom":false,"message_networks":true})",
    // Characters code page 437 lacks: the fields get '?', the tail the text.
    R"({"name":"Ŝtar Ωmega Straße","service":[{"protocol":"rlogin","address":"10.0.0.1"}],"pay":false,"cd_rom":false,"message_networks":false})",
};

// Takes each object the whole way round: object to entry, entry to line, line back to entry, entry
// back to object. A key lost at any of these steps shows as a difference at the end.
TEST(EntryTail, EveryObjectComesBackWholeFromItsLine) {
  for (const char* text : kObjects) {
    const EntryObject object = Parsed(text);
    const BbsEntry entry = EntryFromObject(object);
    const std::string line = FormatBbsLine(entry);
    // The only line feed must be the last byte, because a break inside the tail would split one
    // entry into two lines of the list.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << text;
    // Only 20h to 7Eh may appear in the tail, so the letters outside ASCII in the last object have
    // to be written as escapes. Where char is signed, bytes from 80h up are negative and fail the
    // first comparison.
    for (char c : entry.Tail) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << text;
    std::vector<BbsEntry> read = ParseBbsList(line, 10);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], entry);
    // The order of an object's keys carries no meaning.
    EXPECT_EQ(nlohmann::json(EntryAsObject(read[0])), nlohmann::json(object)) << text;
    EXPECT_TRUE(ReadBbsListLines(line, 10).Sound()) << line;
    // The original layout still finds its nine fields, unchanged.
    std::vector<std::string> fields = OriginalLayoutFields(line);
    // Checking the first, second and last of the nine fields is enough to show a shift caused by
    // the tail that follows them.
    ASSERT_EQ(fields.size(), 9u) << line;
    EXPECT_EQ(fields[0], entry.Name.view());
    EXPECT_EQ(fields[1], entry.PhoneNum.view());
    EXPECT_EQ(fields[8], entry.Description2.view());
  }
  EXPECT_EQ(EntryFromObject(Parsed(kObjects[0])).Tail, "");
  // The fields hold the start of the longer texts: 20 characters of the name, 17 of the sysop and
  // 12 of the number. The full texts live only in the tail.
  const BbsEntry longer = EntryFromObject(Parsed(kObjects[1]));
  EXPECT_EQ(longer.Name, "The Thirty Character");
  EXPECT_EQ(longer.Sysop, "Bartholomew Q. Fi");
  EXPECT_EQ(longer.PhoneNum, "+1 555 201 4");
  // Omega and sharp s have code page 437 bytes, EAh and E1h, so only the first letter turns into
  // '?'. The literal is split because a hex escape would otherwise swallow the following 'e' as
  // another digit.
  EXPECT_EQ(EntryFromObject(Parsed(kObjects[3])).Name, "?tar \xEAmega Stra\xE1" "e");
}

// Edits the fields while leaving the tail as it was, which is what a program that knows only the
// nine fields would do. Reading the object back must then tell changed fields from those that are
// merely cut short.
TEST(EntryTail, AFieldAnOlderProgramChangedWinsOverTheTail) {
  BbsEntry entry = EntryFromObject(Parsed(kObjects[1]));
  entry.Name = "Renamed";
  entry.Sysop = "";
  entry.PhoneNum = "555-999-0000";
  entry.Speed = "2400";
  entry.Description2 = "New second line";
  const EntryObject object = EntryAsObject(entry);
  EXPECT_EQ(object["name"], "Renamed");
  // An emptied field removes the whole key, so the e-mail address stored beside the sysop's name
  // goes with it.
  EXPECT_FALSE(object.contains("sysop"));
  EXPECT_EQ(object["service"][0]["address"], "555-999-0000");
  EXPECT_EQ(object["service"][0]["max_rate"], 2400);
  // Only the second of five lines is replaced; "a" comes from its unchanged field, and "c" to "e",
  // which have no field, come from the tail.
  EXPECT_EQ(object["description"], Parsed(R"(["a","New second line","c","d","e"])"));
  EXPECT_EQ(object["software"], "Synchronet");
  // A speed the number would not give back stays text.
  entry.Speed = "00";
  // Stored as a number, "00" would become 0 and come back as "0".
  EXPECT_EQ(EntryFromObject(EntryAsObject(entry)).Speed, "00");
}

// What decides whether a tail is kept is how it starts: "#vx" is kept although its mark is
// faulted, while "x" is dropped. The hundred nested brackets are balanced JSON, but an array and
// not an object, so they get the same finding as the broken text.
TEST(EntryTail, ABadOrNewerTailIsKeptAndNeverRead) {
  struct Case {
    std::string tail;
    bool kept;
    std::string fault;  // the start of the check's finding; empty for none
  };
  const Case cases[] = {
      {"#v1 {\"web_site\":\"x\"}", true, ""},
      {"#v2 anything a newer door writes", true, ""},
      {"#v1 {\"broken\":", true, "the tail after \"; is not one JSON object"},
      {"#v1 " + std::string(100, '[') + std::string(100, ']'), true, "the tail after \"; is not one JSON object"},
      {"#vx", true, "the tail after \"; begins with a mark"},
      {"x", false, "the door ignores what follows"},
  };
  for (const Case& c : cases) {
    const std::string line = "\"A\",\"555-201-4417\",\"2400\",\"S\",\"L\",\"O\",\"NNN\",\"\",\"\";" + c.tail + "\r\n";
    ListReading reading = ReadBbsListLines(line, 10);
    ASSERT_EQ(reading.entries.size(), 1u);
    EXPECT_EQ(reading.entries[0].Tail, c.kept ? c.tail : "") << c.tail;
    // A kept tail is written back byte for byte even when it could not be read, so saving the list
    // does not destroy what a newer program put there.
    if (c.kept) EXPECT_EQ(FormatBbsLine(reading.entries[0]), line);
    if (c.fault.empty()) {
      EXPECT_TRUE(reading.lines[0].faults.empty()) << c.tail;
    } else {
      ASSERT_EQ(reading.lines[0].faults.size(), 1u) << c.tail;
      EXPECT_TRUE(reading.lines[0].faults[0].starts_with(c.fault)) << reading.lines[0].faults[0];
    }
    // The nine fields alone still give the name when the tail is unreadable or dropped.
    EXPECT_EQ(EntryAsObject(reading.entries[0])["name"], "A");
  }
}

// Protocols come back in lower case, and a missing or impossible port gives way to the protocol's
// usual one: telnet without a port gets 23, and ssh with 70000 gets 22. The bare 7 in the list is
// skipped without ending the reading.
TEST(EntryTail, ServicesReadOnlyWhatIsThere) {
  const EntryObject object = Parsed(
      R"({"service":[{"protocol":"Telnet","address":"a.example"},{"protocol":"ssh","address":"b","port":70000},7,{"protocol":"x","address":"c","port":99}]})");
  const std::vector<ServiceAddress> expected = {{"telnet", "a.example", 23}, {"ssh", "b", 22}, {"x", "c", 99}};
  EXPECT_EQ(ServicesOf(object), expected);
  EXPECT_TRUE(ServicesOf(Parsed(R"({"service":"none"})")).empty());
  // A value of another type reads as empty text; the number 1 is not turned into "1".
  EXPECT_EQ(TextAt(Parsed(R"({"a":1})"), "a"), "");
  EXPECT_TRUE(std::regex_match(TimeStampNow(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

// An accepted host keeps its capitals and its closing dot, while the brackets round an IPv6
// address are taken off. Without a port the result is 23. The port cases sit on both edges: 65535
// passes, 0 and 65536 do not.
TEST(InternetAddress, TheFormTakesHostNamesAndAddressesWithAPort) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
  };
  const Case cases[] = {
      {"bbs.example.org", "bbs.example.org", 23},
      {"bbs.example.org:2323", "bbs.example.org", 2323},
      {"Board-1.Example.ORG.", "Board-1.Example.ORG.", 23},
      {"10.0.0.1:65535", "10.0.0.1", 65535},
      {"[2001:db8::1]:2222", "2001:db8::1", 2222},
      {"2001:db8::1", "2001:db8::1", 23},
      {"localhost", "localhost", 23},
      {"", nullptr, 0},
      {"bbs.example.org:0", nullptr, 0},
      {"bbs.example.org:65536", nullptr, 0},
      {"bbs.example.org:99999999999", nullptr, 0},
      {"bbs.example.org:", nullptr, 0},
      {"bbs.example.org:23a", nullptr, 0},
      {"-bad.example.org", nullptr, 0},
      {"bad..example.org", nullptr, 0},
      {"bad_name.example", nullptr, 0},
      {"999.1.1.1", nullptr, 0},
      {"telnet://bbs.example.org", nullptr, 0},
      {"bbs example.org", nullptr, 0},
      {"[bbs.example.org]:23", nullptr, 0},
      {"[2001:db8::1", nullptr, 0},
  };
  for (const Case& c : cases) {
    // Fresh variables for each row, so a host or port left by the row before cannot make a check
    // pass.
    std::string host;
    int port = 0;
    std::string message = CheckInternetAddress(c.text, &host, &port);
    if (c.host == nullptr) {
      EXPECT_FALSE(message.empty()) << c.text;
    } else {
      EXPECT_EQ(message, "") << c.text;
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
  // A caller that wants only the message of a refused address may pass null for both results.
  EXPECT_EQ(CheckInternetAddress("a.example:0", nullptr, nullptr), "The port must be a number from 1 to 65535");
  EXPECT_EQ(InternetAddressText("bbs.example.org", 23), "bbs.example.org");
  // The brackets are needed once a port follows: without them, the port would read as one more
  // group of the IPv6 address. Port 23 is left out, as the line above shows.
  EXPECT_EQ(InternetAddressText("2001:db8::1", 2323), "[2001:db8::1]:2323");
}

TEST(ListSettingsFile, KeysValuesAndProblems) {
  ListSettings settings = ParseListSettings(
      "# the list's settings\r\n"
      "Internet = Yes   # on for every node\r\n"
      "address=2:250/1.3@fidonet\n"
      "\n"
      "; old comment style\n"
      "colour = blue\n"
      "internet maybe\n"
      "address = 1:2\n");
  EXPECT_TRUE(settings.internet);
  EXPECT_EQ(settings.system_address, "2:250/1.3@fidonet");
  const std::vector<std::string> problems = {"line 6: no setting is called 'colour'", "line 7: not key = value",
                                             "line 8: address must be a network address such as 1:234/567 or "
                                             "1:234/567.8@fidonet"};
  EXPECT_EQ(settings.problems, problems);
  EXPECT_FALSE(ParseListSettings("").internet);
  EXPECT_FALSE(ParseListSettings("internet = off").internet);
  // The bad ones each break one part: a missing node, swapped separators, a missing zone, a dot
  // without a point number, a node too large, an empty or overlong domain, and a zone or net of 0.
  for (const char* bad : {"1:234", "1/234:5", ":234/5", "1:234/567.", "1:234/70000", "1:2/3@", "1:2/3@waytoolongdomain", "0:1/2", "1:0/2"})
    EXPECT_FALSE(IsNetworkAddress(bad)) << bad;
  for (const char* good : {"1:234/567", "21:1/100.1", "3:712/848@fidonet"}) EXPECT_TRUE(IsNetworkAddress(good)) << good;
}

}  // namespace
