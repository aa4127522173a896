/*
 * Checks the rules for a board entry on three levels: one field as typed, the single stored
 * spelling of a phone number, and a whole entry with the services in its tail. The tests hand text
 * or a hand-built BbsEntry to the rule functions and compare complete messages, where an empty
 * string or an empty vector means no problem. Whole vectors are compared, so the order of the
 * findings counts as well as their wording. No state passes from one test to the next.
 */
#include "app/entry_rules.h"

#include <gtest/gtest.h>

using namespace vantrell;

namespace {

// The Speed rows fit a comparison as text between "0" and "99999", not as numbers: "00" sorts
// after "0" and "8zzzz" before "99999", so both are taken, while " 300" sorts before "0" and "A"
// after the digits. Converting to a number first would break the "00" row.
TEST(EntryRules, EachFieldTakesWhatTheFormTakesAndSaysWhyNot) {
  struct Case {
    EntryField field;
    std::string text;
    std::string message;  // empty: taken
  };
  const Case cases[] = {
      {EntryField::Name, "Night Owl", ""},
      {EntryField::Name, "   ", ""},  // only an empty name is refused
      {EntryField::Name, "", "Name of BBS must not be empty"},
      {EntryField::Name, std::string(20, 'x'), ""},
      {EntryField::Name, std::string(21, 'x'), "Name of BBS takes at most 20 characters"},
      {EntryField::Name, "Joe's \"Best\"", "Name of BBS cannot hold a double quote or a control character"},
      {EntryField::Sysop, "Ann\tOrr", "Sysop cannot hold a double quote or a control character"},
      {EntryField::Location, "Caf\x82", ""},  // code page 437 letters are text
      {EntryField::Speed, "14400", ""},
      {EntryField::Speed, "00", ""},
      {EntryField::Speed, "8zzzz", ""},
      {EntryField::Speed, "0", "Modem Speed must be above 0 and below 99999"},
      {EntryField::Speed, "99999", "Modem Speed must be above 0 and below 99999"},
      {EntryField::Speed, " 300", "Modem Speed must be above 0 and below 99999"},
      {EntryField::Speed, "A", "Modem Speed must be above 0 and below 99999"},
      {EntryField::Speed, "", "Modem Speed must not be empty"},
      {EntryField::Speed, "123456", "Modem Speed takes at most 5 characters"},
      {EntryField::PhoneNum, "555-201-7734", ""},
      {EntryField::PhoneNum, "(555) 201.7734", ""},
      {EntryField::PhoneNum, "555-201-773", "BBS Number must be ten digits, as (123)456-7890"},
      {EntryField::PhoneNum, "+1 555 201 7734", "BBS Number must be ten digits, as (123)456-7890"},
      {EntryField::Description1, "", ""},
      {EntryField::Description2, std::string(61, 'd'), "Second description line takes at most 60 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckEntryField(c.field, c.text), c.message) << c.text;
}

// The result tests false when the text does not come down to ten digits; "555-CALL-NOW" has only
// three.
TEST(EntryRules, NumbersAreStoredOneWay) {
  EXPECT_EQ(StoredPhone("(555)201-7734")->view(), "555-201-7734");
  EXPECT_EQ(StoredPhone("5552017734")->view(), "555-201-7734");
  EXPECT_FALSE(StoredPhone("555-CALL-NOW"));
}

// The number has its ten digits but not the hyphens, so only its stored form is faulted. The
// finding on the number must come before the one on the missing sysop.
TEST(EntryRules, AStoredEntryIsJudgedAsTheFormWouldHaveSavedIt) {
  BbsEntry entry;
  entry.Name = "Night Owl";
  entry.Speed = "2400";
  entry.PhoneNum = "5552017734";
  entry.Software = "Soft";
  entry.Location = "Town";
  EXPECT_EQ(EntryProblems(entry),
            (std::vector<std::string>{"BBS Number is not stored as 123-456-7890", "Sysop must not be empty"}));
}

TEST(EntryRules, ABoardOnTheInternetNeedsOnlyItsNameAndItsServicesAreChecked) {
  BbsEntry entry;
  entry.Name = "Net Only";
  entry.Software = "Soft";
  entry.Sysop = "Ivo";
  // The entry is captured by reference, so later changes to its Location reach later calls, but
  // each call works on a copy, so a number or tail set for one check does not leak into the next.
  auto with_services = [&entry](const EntryObject& services, std::string_view number = "") {
    BbsEntry e = entry;
    e.PhoneNum = number;
    SetTailObject(e, EntryObject{{"service", services}});
    return EntryProblems(e);
  };
  const EntryObject telnet = {{"protocol", "telnet"}, {"address", "bbs.example.org"}, {"port", 2323}};
  EXPECT_EQ(with_services(EntryObject::array({telnet})), std::vector<std::string>{});
  // The number as another list writes it; ten digits are still stored one way,
  // and what a field holds is still the form's business.
  entry.Location = "Caf\x82 \"du Port\"";
  EXPECT_EQ(with_services(EntryObject::array({telnet})),
            std::vector<std::string>{"Location cannot hold a double quote or a control character"});
  entry.Location = "";
  // "+1-555-0142" has eight digits and is left as written; the next number has exactly ten, so the
  // hyphens are required of it.
  EXPECT_EQ(with_services(EntryObject::array({telnet}), "+1-555-0142"), std::vector<std::string>{});
  EXPECT_EQ(with_services(EntryObject::array({telnet}), "5552017734"),
            std::vector<std::string>{"BBS Number is not stored as 123-456-7890"});
  struct Case {
    EntryObject service;
    std::string message;
  };
  // A port must be a JSON number as well as in range: 70000 and the text "23" get the same
  // message. A port written inside the address is refused here, although the form's own address
  // field takes one.
  const Case cases[] = {
      {{{"protocol", "ssh"}, {"address", "bad host!"}},
       "ssh service: The address cannot hold blanks or control characters"},
      {{{"protocol", "ssh"}, {"address", "bad_host"}},
       "ssh service: The address must be a host name or an IP address, as bbs.example.org:2323"},
      {{{"protocol", "telnet"}, {"address", "bbs.example.org:23"}},
       "telnet service: The address must be a host name or an IP address, as bbs.example.org:2323"},
      {{{"protocol", "telnet"}, {"address", "bbs.example.org"}, {"port", 70000}},
       "telnet service: The port must be a number from 1 to 65535"},
      {{{"protocol", "telnet"}, {"address", "bbs.example.org"}, {"port", "23"}},
       "telnet service: The port must be a number from 1 to 65535"},
      {{{"protocol", "rlogin"}}, "rlogin service: The address must not be empty"},
      {{{"address", "bbs.example.org"}}, "A service has no protocol"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_services(EntryObject::array({c.service})), std::vector<std::string>{c.message})
        << c.service.dump();
    // With a good service in front, the result must still be exactly one message, so the check has
    // to go past the first service and add nothing for the good one.
    EXPECT_EQ(with_services(EntryObject::array({telnet, c.service})), std::vector<std::string>{c.message});
  }
  // IPv6 addresses are hosts too, and a modem line is the number's business.
  EXPECT_EQ(with_services(EntryObject::array(
                {{{"protocol", "telnet"}, {"address", "2001:db8::7"}}, {{"protocol", "modem"}, {"address", "x"}}})),
            std::vector<std::string>{});
}

}  // namespace
