// What an entry's fields may hold: the rules the entry form applies while a
// caller types, as one table that every other way into the list (the
// sysop's tool, its importers) applies too, with the messages that say why a
// value is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"
#include "session/bounded_text.h"

namespace vantrell {
inline namespace app {

// The text fields of an entry, in the order the form asks them.
enum class EntryField : std::uint8_t { Name, Speed, PhoneNum, Software, Location, Sysop, Description1, Description2 };

// One field's rule: its label on the form, its width, and what it demands.
struct EntryFieldRule {
  EntryField field;
  std::string_view label;
  std::size_t width;
  bool required;  // the form asks again while it is empty
  std::string_view (*value)(const BbsEntry& entry);
  void (*store)(BbsEntry& entry, std::string_view text);  // cut to the width
};

// Every text field's rule, in the form's order.
const std::vector<EntryFieldRule>& EntryFieldRules();
const EntryFieldRule& RuleOf(EntryField field);

// The characters no field may hold: the double quote, which would end the
// field in the list file, and the control characters, which would break
// its line or reach every caller who lists the entry.
std::string_view RefusedFieldCharacters();

// Empty when the form takes this text for the field as it stands, else the
// reason, a sentence naming the field. A number is taken with any of the
// blanks, parentheses, hyphens and dots callers write it with.
std::string CheckEntryField(EntryField field, std::string_view text);

// The speed rule: above "0" and below "99999" as texts compared by
// character code.
bool SpeedAccepted(std::string_view speed);

// The number as the list stores it, "123-456-7890", from ten digits.
BoundedText<12> PhoneFromDigits(std::string_view ten_digits);
// The stored form of a number that CheckEntryField takes; none otherwise.
std::optional<BoundedText<12>> StoredPhone(std::string_view text);

// A field's value in an entry, and the entry with the field set (the text
// cut to the field's width; callers check it first).
std::string_view FieldValue(const BbsEntry& entry, EntryField field);
void SetFieldValue(BbsEntry& entry, EntryField field, std::string_view text);

// An internet address as the form and the tool take it: `host` or
// `host:port`, an IPv6 address in brackets (`[2001:db8::1]:2323`). The host
// is a host name (letters, digits and hyphens in dot-separated labels) or
// an IP address; the port is 1 to 65535, default_port when none is given.
// Empty when it is taken (host and port set), else the reason.
std::string CheckInternetAddress(std::string_view text, std::string* host, int* port, int default_port = 23);
// `host:port` as the screens show it (the port left out when it is the
// default, an IPv6 host in brackets).
std::string InternetAddressText(std::string_view host, int port, int default_port = 23);

// Why the services of an entry's object are not ones the form would take:
// every service but a modem line needs a protocol and an internet address
// (a host name or an IP address, no port in it) and a port, when it gives
// one, from 1 to 65535. Each message names the protocol and gives the form's
// reason. internet, when given, tells whether the object has a service
// other than a modem line.
std::vector<std::string> ServiceProblems(const EntryObject& object, bool* internet = nullptr);

// Why the stored entry is one the form would not have saved: each message
// names the field, or the service of the tail. A board on the internet (a
// service other than a modem line in its tail, whose address must then be
// good) needs only its name, as other lists give it: a field it has is checked as the form checks it, but its
// number may be written as other lists write it (+1-555-0142); a number of
// ten digits is still stored as 123-456-7890. Empty for an entry the form
// could have written.
std::vector<std::string> EntryProblems(const BbsEntry& entry);

}  // namespace app
}  // namespace vantrell
