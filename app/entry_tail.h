// An entry beyond its nine fields: the tail on its line of VANTRELL.DAT, one
// JSON object in the names of the Synchronet list's entry schema, so every
// exchange with other lists maps key for key. The nine fields stay where
// they are; the whole entry is the fields merged with the tail.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"

namespace vantrell {
inline namespace app {

// The entry as one object: `name`, `sysop` [{name, email}], `service`
// [{protocol, address, port, ...}], `location`, `software`, `description`
// [lines], `web_site`, `first_online`, `terminal`, `network`, `entry`
// {created, updated, verified, exported, ...}, `imported`, our `charset`,
// `pay`, `cd_rom`, `message_networks`, and any key a newer program wrote.
using EntryObject = nlohmann::ordered_json;

// What the tail begins with: version 1 and a space, then the object.
inline constexpr std::string_view kTailMark = "#v1 ";
// The deepest nesting a tail (or any object read from outside) may have.
inline constexpr int kMaxJsonNesting = 32;

// The whole entry in the shared schema: the nine fields as UTF-8 merged
// with the tail. Where the tail holds a longer value whose start is the
// field (a 30-character name, a 25-character phone number), the tail's value
// stands; where the field no longer matches it (an older program edited the
// field), the field wins. The phone number and the speed are the first
// `modem` service (address and max_rate). A tail that is not readable is
// left out; this never throws.
EntryObject EntryAsObject(const BbsEntry& entry);

// The entry for an object: each field takes the start of its value (UTF-8
// to code page 437, a character without a byte as '?', cut to the field's
// width) and the tail keeps every key the fields do not hold exactly,
// unknown keys included. Nothing beyond the nine fields gives no tail.
BbsEntry EntryFromObject(const EntryObject& object);

// The tail's object; empty when the entry has none or it is not readable.
EntryObject TailObject(const BbsEntry& entry);
// Sets the entry's tail to an object (none for an empty one): compact,
// ASCII only, so the line stays printable and holds no line break.
void SetTailObject(BbsEntry& entry, const EntryObject& tail);

// Why a tail that begins with the tail prefix is not one the door reads
// (empty when it is, or when it is a newer version, kept as it stands).
std::string TailProblem(std::string_view tail);

// A JSON text parsed as an object, with no more than kMaxJsonNesting
// levels; discarded (is_discarded()) when it is anything else.
EntryObject ParseObject(std::string_view text);

// The text at key, "" when it is missing or not text.
std::string TextAt(const EntryObject& object, std::string_view key);

// One service of an entry as the screens and the verifier use it.
struct ServiceAddress {
  std::string protocol;  // lower case: telnet, ssh, rlogin, modem, ...
  std::string address;   // host name, IP address or phone number
  int port = 0;          // the protocol's own when the entry gives none
  friend bool operator==(const ServiceAddress&, const ServiceAddress&) = default;
};
// Every service of an entry's object, in order, the modem one included;
// elements that are not services are left out.
std::vector<ServiceAddress> ServicesOf(const EntryObject& object);
// The protocol's standard port: telnet 23, ssh 22, rlogin 513; 0 unknown.
int DefaultPort(std::string_view protocol);

// Now as the tail keeps times: ISO 8601 in UTC with milliseconds.
std::string TimeStampNow();

}  // namespace app
}  // namespace vantrell
