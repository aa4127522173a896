/*
 * Converts a list entry between its fixed-width code page 437 fields and one ordered JSON object,
 * keeping as JSON text in entry.Tail what the fields cannot give back. EntryFromObject cuts each
 * value to its field, has FieldsObject rebuild what those fields alone yield, and puts every key
 * that differs into the tail. EntryAsObject reverses this: it parses the tail and lets Mirrors
 * decide whether a longer text still belongs to its field or the field has changed and wins. Both
 * directions depend on FieldsObject, so a change there also changes what new tails hold.
 */
#include "app/entry_tail.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "session/code_page_437.h"
#include "session/cp437_text.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

using nlohmann::json;

// A field's text as the object holds it.
std::string Utf8(std::string_view field) { return Cp437ToUtf8Text(field); }

// What a field of this width keeps of a value: its start in code page 437.
std::string FieldStart(std::string_view value, std::size_t width) {
  // Convert first, then cut: the width counts code page bytes, one per character, and cutting
  // UTF-8 could split a character. With width 4, "Cafés" keeps "Café", though that is five bytes
  // in UTF-8.
  std::string cp437 = Utf8ToCp437Lossy(value);
  if (cp437.size() > width) cp437.resize(width);
  return cp437;
}

// A value at key that a field of width mirrors, when its start is the field.
bool Mirrors(const EntryObject& value, std::string_view field, std::size_t width) {
  // Null, which stands for a missing key, mirrors nothing, while "" mirrors an empty field. The
  // comparison runs through the same lossy conversion that filled the field, so a value with a
  // character that became '?' still matches and keeps its exact text.
  return value.is_string() && FieldStart(value.get_ref<const std::string&>(), width) == field;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsModem(const EntryObject& service) {
  return service.is_object() && Lower(TextAt(service, "protocol")) == "modem";
}

// The speed field as the modem service's max_rate: a number when it is
// digits only (as the other lists keep it), else the text itself.
EntryObject RateOf(std::string_view speed) {
  // A leading zero would not come back from the number ("00" is not "0").
  bool digits = !speed.empty() && speed.size() <= 9 && (speed.size() == 1 || speed.front() != '0');
  for (char c : speed) digits = digits && c >= '0' && c <= '9';
  // At most nine digits get here, so the largest, 999999999, fits even a 32-bit long and stol
  // cannot throw. "14400" becomes a number; "0300" stays text.
  if (digits) return std::stol(std::string(speed));
  return Utf8(speed);
}

// The speed field a max_rate value gives.
std::string SpeedOf(const EntryObject& rate) {
  if (rate.is_number_unsigned() || rate.is_number_integer()) return std::to_string(rate.get<std::int64_t>());
  if (rate.is_string()) return rate.get<std::string>();
  return {};
}

// The keys whose values the nine fields hold, wholly or in part.
constexpr std::string_view kFieldKeys[] = {"name",        "sysop", "service", "location",        "software",
                                           "description", "pay",   "cd_rom",  "message_networks"};

bool IsFieldKey(std::string_view key) {
  for (std::string_view k : kFieldKeys)
    if (k == key) return true;
  return false;
}

// The object the nine fields alone give, each key only where its field
// holds something (the name and the attributes always).
EntryObject FieldsObject(const BbsEntry& e) {
  EntryObject o = EntryObject::object();
  o["name"] = Utf8(e.Name);
  if (!e.Sysop.empty()) o["sysop"] = EntryObject::array({EntryObject{{"name", Utf8(e.Sysop)}}});
  // A speed without a number still makes a modem service, with "" as its address. MergedServices
  // tests the same condition before it takes element 0 of this list; keep the two alike.
  if (!e.PhoneNum.empty() || !e.Speed.empty()) {
    EntryObject modem = {{"protocol", "modem"}, {"address", Utf8(e.PhoneNum)}};
    if (!e.Speed.empty()) modem["max_rate"] = RateOf(e.Speed);
    o["service"] = EntryObject::array({modem});
  }
  if (!e.Location.empty()) o["location"] = Utf8(e.Location);
  if (!e.Software.empty()) o["software"] = Utf8(e.Software);
  // The first line is written even when empty if the second has text, so the second keeps index 1:
  // "" and "Open all night" give ["", "Open all night"].
  if (!e.Description1.empty() || !e.Description2.empty()) {
    o["description"] = EntryObject::array({Utf8(e.Description1)});
    if (!e.Description2.empty()) o["description"].push_back(Utf8(e.Description2));
  }
  o["pay"] = e.Pay;
  o["cd_rom"] = e.CdRom;
  o["message_networks"] = e.MessageNetworks;
  return o;
}

// The tail's sysop list with its first name kept where it mirrors the field.
EntryObject MergedSysops(EntryObject tail, std::string_view field) {
  EntryObject list = tail.is_array() ? std::move(tail) : EntryObject::array();
  const bool first_mirrors =
      !list.empty() && list[0].is_object() && Mirrors(list[0].value("name", EntryObject()), field,
                                                      decltype(BbsEntry::Sysop)::kMax);
  if (first_mirrors) return list;
  if (field.empty()) {
    if (!list.empty()) list.erase(list.begin());
  } else if (!list.empty() && list[0].is_object()) {
    // The element is replaced whole, so an email or other key beside the old name does not pass to
    // the new one.
    list[0] = EntryObject{{"name", Utf8(field)}};
  } else {
    list.insert(list.begin(), EntryObject{{"name", Utf8(field)}});
  }
  return list;
}

// The tail's description lines with the first two kept where they mirror
// the fields.
EntryObject MergedDescription(EntryObject tail, const BbsEntry& e) {
  EntryObject lines = tail.is_array() ? std::move(tail) : EntryObject::array();
  const std::string_view fields[] = {e.Description1.view(), e.Description2.view()};
  // The lines are padded so that each filled field has an element to compare with: one tail line
  // and a filled Description2 give needed = 2, an added "", and then the field's text in that
  // place.
  const std::size_t needed = !fields[1].empty() ? 2 : !fields[0].empty() ? 1 : 0;
  while (lines.size() < needed) lines.push_back("");
  for (std::size_t i = 0; i < 2 && i < lines.size(); ++i)
    if (!Mirrors(lines[i], fields[i], decltype(BbsEntry::Description1)::kMax)) lines[i] = Utf8(fields[i]);
  bool all_empty = true;
  for (const EntryObject& line : lines) all_empty = all_empty && line.is_string() && line.get_ref<const std::string&>().empty();
  return all_empty ? EntryObject::array() : lines;
}

// The tail's services with the first modem one kept where it mirrors the
// number and speed fields.
EntryObject MergedServices(EntryObject tail, const BbsEntry& e) {
  EntryObject services = tail.is_array() ? std::move(tail) : EntryObject::array();
  std::size_t modem = 0;
  while (modem < services.size() && !IsModem(services[modem])) ++modem;
  const bool fields_hold_one = !e.PhoneNum.empty() || !e.Speed.empty();
  if (modem == services.size()) {
    if (fields_hold_one) services.insert(services.begin(), FieldsObject(e)["service"][0]);
    return services;
  }
  EntryObject& found = services[modem];
  // A missing address counts as "", so it agrees with an empty number field. Number and speed have
  // to match together: max_rate 28800 with the field "28800" passes, but after an edit to "33600"
  // the code below writes both again from the fields.
  const bool mirrors = Mirrors(found.value("address", EntryObject("")), e.PhoneNum, decltype(BbsEntry::PhoneNum)::kMax) &&
                       FieldStart(SpeedOf(found.value("max_rate", EntryObject())), decltype(BbsEntry::Speed)::kMax) ==
                           e.Speed.view();
  if (mirrors) return services;
  if (!fields_hold_one) {
    services.erase(services.begin() + static_cast<std::ptrdiff_t>(modem));
    return services;
  }
  found["address"] = Utf8(e.PhoneNum);
  if (e.Speed.empty())
    found.erase("max_rate");
  else
    found["max_rate"] = RateOf(e.Speed);
  return services;
}

// True when the text nests arrays and objects no deeper than limit
// (strings and their escapes skipped), so the parser's recursion is bounded.
bool NestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped unseen, so an escaped quote does not end the
      // string and brackets after it are still taken as text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

EntryObject ParseObject(std::string_view text) {
  if (!NestingWithin(text, kMaxJsonNesting)) return EntryObject(EntryObject::value_t::discarded);
  // With exceptions off, a syntax error yields a discarded value. That is not an object, nor is a
  // valid array or number, so the next test turns each failure into the same result.
  EntryObject parsed = EntryObject::parse(text.begin(), text.end(), nullptr, false);
  if (!parsed.is_object()) return EntryObject(EntryObject::value_t::discarded);
  return parsed;
}

EntryObject TailObject(const BbsEntry& entry) {
  // The blank in the mark matters: "#v10 {}" does not match version 1. An absent, unknown or
  // unreadable tail gives the same empty object here; TailProblem tells them apart.
  if (!std::string_view(entry.Tail).starts_with(kTailMark)) return EntryObject::object();
  EntryObject tail = ParseObject(std::string_view(entry.Tail).substr(kTailMark.size()));
  return tail.is_discarded() ? EntryObject::object() : tail;
}

void SetTailObject(BbsEntry& entry, const EntryObject& tail) {
  if (!tail.is_object() || tail.empty()) {
    entry.Tail.clear();
    return;
  }
  entry.Tail = std::string(kTailMark) + tail.dump(-1, ' ', true, json::error_handler_t::replace);
}

// The tail must begin with kTailPrefix: the substr that skips it throws out_of_range on a shorter
// text.
std::string TailProblem(std::string_view tail) {
  for (char c : tail) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      return "the tail after \"; holds a control character; the door keeps it as it stands";
  }
  // Version 1 comes before the general digit rule, which would accept "#v1 " too and so let broken
  // JSON pass without a message.
  if (tail.starts_with(kTailMark)) {
    if (ParseObject(tail.substr(kTailMark.size())).is_discarded())
      return "the tail after \"; is not one JSON object; the door keeps it but reads nothing from it";
    return {};
  }
  // A newer program's tail: "#v", a version of digits, a blank.
  std::string_view version = tail.substr(kTailPrefix.size());
  std::size_t digits = 0;
  while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9') ++digits;
  if (digits > 0 && digits < version.size() && version[digits] == ' ') return {};
  return "the tail after \"; begins with a mark the door does not know; it keeps the tail as it stands";
}

EntryObject EntryAsObject(const BbsEntry& e) {
  EntryObject tail = TailObject(e);
  if (tail.empty()) return FieldsObject(e);
  EntryObject merged = EntryObject::object();
  // Each of the tail's values is used once: taken out, not copied.
  auto take = [&tail](std::string_view key) {
    // Moving leaves a null under the key instead of removing it, so the closing loop must skip the
    // field keys or it would write those nulls over merged values.
    auto found = tail.find(key);
    return found == tail.end() ? EntryObject() : std::move(*found);
  };
  // The keys in the schema's order, each the field or the tail's longer value.
  auto text_key = [&](const char* key, std::string_view field, std::size_t width) {
    EntryObject value = take(key);
    // An empty field drops its key even where the tail still has text, since clearing the field
    // counts as an edit; the name alone is written when empty.
    if (Mirrors(value, field, width) && (!field.empty() || key == std::string_view("name")))
      merged[key] = std::move(value);
    else if (!field.empty() || key == std::string_view("name"))
      merged[key] = Utf8(field);
  };
  text_key("name", e.Name, decltype(BbsEntry::Name)::kMax);
  if (EntryObject sysops = MergedSysops(take("sysop"), e.Sysop); !sysops.empty()) merged["sysop"] = std::move(sysops);
  if (EntryObject services = MergedServices(take("service"), e); !services.empty())
    merged["service"] = std::move(services);
  text_key("location", e.Location, decltype(BbsEntry::Location)::kMax);
  text_key("software", e.Software, decltype(BbsEntry::Software)::kMax);
  if (EntryObject lines = MergedDescription(take("description"), e); !lines.empty())
    merged["description"] = std::move(lines);
  merged["pay"] = e.Pay;
  merged["cd_rom"] = e.CdRom;
  merged["message_networks"] = e.MessageNetworks;
  for (auto item = tail.begin(); item != tail.end(); ++item)
    if (!IsFieldKey(item.key())) merged[item.key()] = std::move(*item);
  return merged;
}

BbsEntry EntryFromObject(const EntryObject& object) {
  BbsEntry e;
  if (!object.is_object()) return e;
  auto field = [](const EntryObject& value, std::size_t width) {
    return value.is_string() ? FieldStart(value.get_ref<const std::string&>(), width) : std::string();
  };
  auto at = [&object](std::string_view key) {
    auto found = object.find(key);
    return found == object.end() ? EntryObject() : *found;
  };
  e.Name = field(at("name"), decltype(e.Name)::kMax);
  if (EntryObject sysops = at("sysop"); sysops.is_array() && !sysops.empty() && sysops[0].is_object())
    e.Sysop = field(sysops[0].value("name", EntryObject()), decltype(e.Sysop)::kMax);
  if (EntryObject services = at("service"); services.is_array()) {
    // Only the first modem service fills the fields. A second one makes the list differ from
    // FieldsObject, which sends the whole list to the tail.
    for (const EntryObject& service : services) {
      if (!IsModem(service)) continue;
      e.PhoneNum = field(service.value("address", EntryObject()), decltype(e.PhoneNum)::kMax);
      e.Speed = SpeedOf(service.value("max_rate", EntryObject()));
      break;
    }
  }
  e.Location = field(at("location"), decltype(e.Location)::kMax);
  e.Software = field(at("software"), decltype(e.Software)::kMax);
  if (EntryObject lines = at("description"); lines.is_array()) {
    if (lines.size() > 0) e.Description1 = field(lines[0], decltype(e.Description1)::kMax);
    if (lines.size() > 1) e.Description2 = field(lines[1], decltype(e.Description2)::kMax);
  }
  auto flag = [&at](std::string_view key, bool otherwise) {
    EntryObject value = at(key);
    return value.is_boolean() ? value.get<bool>() : otherwise;
  };
  e.Pay = flag("pay", false);
  e.CdRom = flag("cd_rom", false);
  EntryObject networks = at("network");
  e.MessageNetworks = flag("message_networks", networks.is_array() && !networks.empty());

  // The tail: what the fields alone would not give back as it stands.
  const EntryObject fields = FieldsObject(e);
  EntryObject tail = EntryObject::object();
  // Values are compared whole: a description of three lines goes to the tail with all three,
  // though two are in fields as well. Inside objects the order of keys counts too, so a modem
  // service that lists its address before its protocol is kept.
  for (const auto& [key, value] : object.items()) {
    auto found = fields.find(key);
    if (found == fields.end() || *found != value) tail[key] = value;
  }
  SetTailObject(e, tail);
  return e;
}

std::string TextAt(const EntryObject& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The match is exact, so pass lower case, as ServicesOf does. AddressOf in the view code reads 0
// as a protocol with no port of its own.
int DefaultPort(std::string_view protocol) {
  struct KnownPort {
    std::string_view protocol;
    int port;
  };
  static constexpr KnownPort kPorts[] = {{"telnet", 23}, {"ssh", 22}, {"rlogin", 513}, {"telnets", 992},
                                         {"http", 80},   {"https", 443}};
  for (const KnownPort& known : kPorts)
    if (known.protocol == protocol) return known.port;
  return 0;
}

std::vector<ServiceAddress> ServicesOf(const EntryObject& object) {
  std::vector<ServiceAddress> found;
  if (!object.is_object()) return found;
  auto services = object.find("service");
  if (services == object.end() || !services->is_array()) return found;
  // Each object yields exactly one address, even with nothing in it, and non-objects yield none.
  // ServiceLines pairs its elements with this result by position, so another filter here would
  // shift its rows.
  for (const EntryObject& service : *services) {
    if (!service.is_object()) continue;
    ServiceAddress address{Lower(TextAt(service, "protocol")), TextAt(service, "address"), 0};
    auto port = service.find("port");
    if (port != service.end() && port->is_number_integer()) {
      auto value = port->get<std::int64_t>();
      // The range is tested in 64 bits before the cast, so 4294967319 (2^32 + 23) is refused and
      // cannot narrow to 23. A refused port stays 0 and takes the default below: telnet with 70000
      // gets 23.
      if (value >= 1 && value <= 65535) address.port = static_cast<int>(value);
    }
    if (address.port == 0) address.port = DefaultPort(address.protocol);
    found.push_back(std::move(address));
  }
  return found;
}

std::string TimeStampNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  // tm counts years from 1900 and months from 0: 126 and 11 print as 2026-12.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace app
}  // namespace vantrell
