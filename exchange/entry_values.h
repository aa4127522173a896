// Small readers and writers of an entry's object that the formats share:
// texts that are present only when they hold something, the first sysop,
// the services with their ports as given, and ports read from text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry_tail.h"

namespace vantrell {
inline namespace exchange {

// The text in lower case (ASCII letters only).
std::string LowerCase(std::string_view text);

// The value of key set to text; nothing set for an empty text.
void SetText(EntryObject& object, std::string_view key, std::string_view text);
// The first sysop's name, "" when there is none.
std::string FirstSysop(const EntryObject& object);
// The object's sysop list started with this name (nothing for an empty one).
void AddSysop(EntryObject& object, std::string_view name);
// The description lines joined by single blanks.
std::string JoinedDescription(const EntryObject& object);

// One service as a format sees it: the port only when the entry gives one.
struct ServiceEntry {
  std::string protocol;  // lower case
  std::string address;
  std::optional<int> port;  // 0-65535 when the entry holds a whole number there
  std::string description;
};
// The services of the object that are objects, in order.
std::vector<ServiceEntry> ServiceEntries(const EntryObject& object);
// The first service of that protocol; none when there is none.
std::optional<ServiceEntry> FirstService(const EntryObject& object, std::string_view protocol);

// A port as another list writes it: a whole number up to 65535 becomes a
// number, an empty text nothing, anything else stays text (so the form's
// check refuses it with its own message).
std::optional<EntryObject> PortValue(std::string_view text);
// Appends a service of protocol at address with the port read from
// port_text (none when it is empty).
void AddService(EntryObject& object, std::string_view protocol, std::string_view address,
                std::string_view port_text);

// Text with blanks (space, tab, CR, LF, FF, VT) trimmed from both ends.
std::string_view Trimmed(std::string_view text);
// Text made safe between tags and inside quoted attribute values of XML
// and HTML alike: & < > " ' as references, tab and line ends as character
// references, the other control characters (which XML has no place for)
// left out.
std::string MarkupEscaped(std::string_view text);
// True when text is valid UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace exchange
}  // namespace vantrell
