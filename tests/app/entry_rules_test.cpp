#include "app/entry_rules.h"

#include <gtest/gtest.h>

using namespace vantrell;

namespace {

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

TEST(EntryRules, NumbersAreStoredOneWay) {
  EXPECT_EQ(StoredPhone("(555)201-7734")->view(), "555-201-7734");
  EXPECT_EQ(StoredPhone("5552017734")->view(), "555-201-7734");
  EXPECT_FALSE(StoredPhone("555-CALL-NOW"));
}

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

}  // namespace
