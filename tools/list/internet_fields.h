// What an entry holds beyond its nine fields that the sysop edits, shows
// and exchanges as text: the telnet and SSH addresses, the web site, the
// year since which the board runs and its nodes. One table for the edit
// options, show, and the CSV, JSON and HTML columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"

namespace vantrell {
inline namespace tools_list {

struct InternetField {
  std::string_view key;    // the edit option, the CSV heading and the JSON key
  std::string_view label;  // show's label, and what a message names
  std::string_view help;   // the edit option's help
  std::string_view protocol;  // the service's, for an address; else empty
  // The value as text ("" when the entry has none), read from the whole
  // entry's object.
  std::string (*value)(const EntryObject& object, std::string_view protocol);
  // Sets the value from text (UTF-8); the reason when the text is refused.
  std::string (*store)(EntryObject& object, std::string_view protocol, std::string_view text);
};

// Every such value, in the order show and the columns give them.
const std::vector<InternetField>& InternetFields();

// The services edit removes by an option of their own.
struct RemovableService {
  std::string_view option;    // no-telnet, no-ssh
  std::string_view protocol;  // telnet, ssh
};
const std::vector<RemovableService>& RemovableServices();
// The entry without any service of that protocol.
void RemoveServices(EntryObject& object, std::string_view protocol);

// A telnet address as the page links it: telnet://host:port, the host of
// an IPv6 address in brackets; empty when the entry's first telnet service
// is not an address the form takes.
std::string TelnetLink(const EntryObject& object);

}  // namespace tools_list
}  // namespace vantrell
