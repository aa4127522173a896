/*
 * Turns what an entry holds beyond its fields into text for the door's screens and search, and
 * writes the tail of a newly entered board. Service texts start from ServicesOf, are joined with
 * their port by AddressOf while still UTF-8, and end in ScreenText, which converts, replaces
 * control characters and cuts; cutting last keeps the width in shown characters. RecordNewBoard
 * goes the other way: it merges the entry into an object, adds to it, and takes back only the
 * tail.
 */
#include "app/entry_view.h"

#include "app/entry_rules.h"
#include "session/cp437_text.h"

namespace vantrell {
inline namespace app {

namespace {

constexpr std::string_view kModem = "modem";
constexpr std::string_view kTelnet = "telnet";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The date of an ISO 8601 time ("2026-12-20T04:00:00Z" gives 2026-12-20);
// empty when the text does not begin with one.
std::string IsoDate(std::string_view time) {
  if (time.size() < 10) return {};
  // Only the shape is tested, not the calendar, so "2026-99-99" passes. What comes back has just
  // digits and dashes, which is why VerifierFinding's texts need no ScreenText.
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? time[i] != '-' : !IsDigit(time[i])) return {};
  }
  return std::string(time.substr(0, 10));
}

// A service's address as UTF-8: the number of a modem, else host and port
// (a protocol without a port of its own always shows its port).
std::string AddressOf(const ServiceAddress& service) {
  if (service.protocol == kModem) return service.address;
  // A protocol without its own port passes -1, which no real port equals, so the port is shown; if
  // the service has no port either, 0 is passed to match its 0. Telnet passes 23.
  const int own = DefaultPort(service.protocol);
  return InternetAddressText(service.address, service.port, own != 0 ? own : service.port == 0 ? 0 : -1);
}

}  // namespace

std::string ScreenText(std::string_view utf8, std::size_t width) {
  std::string text = Utf8ToCp437Lossy(utf8);
  // The glyphs of 01h-1Fh come back as those bytes: never to a terminal.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (text.size() > width) text.resize(width);
  return text;
}

std::string ServiceText(const ServiceAddress& service, std::size_t width) {
  return ScreenText(AddressOf(service), width);
}

std::string InternetText(const BbsEntry& entry, std::size_t width) {
  const std::vector<ServiceAddress> services = ServicesOf(EntryAsObject(entry));
  const ServiceAddress* other = nullptr;
  for (const ServiceAddress& service : services) {
    if (service.address.empty() || service.protocol == kModem) continue;
    // Telnet wins wherever it stands: ssh before telnet gives the telnet address alone, without a
    // protocol name; ssh before http gives the ssh one with its name.
    if (service.protocol == kTelnet) return ServiceText(service, width);
    if (other == nullptr) other = &service;
  }
  if (other != nullptr) return ScreenText(other->protocol + " " + AddressOf(*other), width);
  return {};
}

std::string ReachText(const BbsEntry& entry, std::size_t width) {
  if (std::string internet = InternetText(entry, width); !internet.empty()) return internet;
  std::string number(entry.PhoneNum.view());
  if (!entry.Speed.empty()) number += " (" + entry.Speed.str() + ")";
  return number.substr(0, width);
}

std::vector<std::string> InternetAddressTexts(const BbsEntry& entry) {
  std::vector<std::string> texts;
  for (const ServiceAddress& service : ServicesOf(EntryAsObject(entry)))
    if (service.protocol != kModem && !service.address.empty()) texts.push_back(ServiceText(service, 255));
  return texts;
}

std::string SinceYear(const EntryObject& object) {
  const std::string first = TextAt(object, "first_online");
  if (first.size() < 4 || !IsDigit(first[0]) || !IsDigit(first[1]) || !IsDigit(first[2]) || !IsDigit(first[3]))
    return {};
  // A fifth digit means a longer number, not a year: "19945" gives nothing, "1994-05" gives 1994.
  if (first.size() > 4 && IsDigit(first[4])) return {};
  return first.substr(0, 4);
}

std::string VerifierFinding(const EntryObject& service) {
  if (!service.is_object()) return {};
  auto check = service.find("check");
  if (check == service.end() || !check->is_object()) return {};
  // Failure comes first, as a failing service may still have the date of its last success. The
  // opening words are matched by kFindingColours in find_bbs.cpp, so changing them in one place
  // alone loses the colour.
  if (std::string since = IsoDate(TextAt(*check, "failing_since")); !since.empty())
    return "Not answering since " + since;
  if (std::string seen = IsoDate(TextAt(*check, "last_seen")); !seen.empty()) return "Last seen " + seen;
  return {};
}

std::vector<ServiceLine> ServiceLines(const EntryObject& object, std::size_t width) {
  std::vector<ServiceLine> lines;
  const std::vector<ServiceAddress> services = ServicesOf(object);
  auto list = object.find("service");
  if (list == object.end() || !list->is_array()) return lines;
  // ServicesOf leaves out exactly the elements that are not objects.
  std::size_t next = 0;
  for (const EntryObject& element : *list) {
    if (!element.is_object()) continue;
    // The index has to move for every object, before an empty address is skipped, or later
    // elements would get the service of an earlier one.
    const ServiceAddress& service = services[next++];
    if (service.address.empty()) continue;
    std::string address = AddressOf(service);
    if (service.protocol == kModem) {
      const EntryObject rate = element.value("max_rate", EntryObject());
      if (rate.is_number_integer()) address += " (" + std::to_string(rate.get<std::int64_t>()) + ")";
      if (rate.is_string() && !rate.get_ref<const std::string&>().empty())
        address += " (" + rate.get<std::string>() + ")";
    }
    lines.push_back({ScreenText(service.protocol, width), ScreenText(address, width), VerifierFinding(element)});
  }
  return lines;
}

void RecordNewBoard(BbsEntry& entry, std::string_view host, int port, std::string_view caller,
                    std::string_view system_address) {
  EntryObject object = EntryAsObject(entry);
  if (!host.empty()) {
    // With the telnet address in front, the list differs from what the fields alone give, so
    // EntryFromObject keeps the whole list in the tail.
    EntryObject services = object.contains("service") ? object["service"] : EntryObject::array();
    services.insert(services.begin(), EntryObject{{"protocol", kTelnet}, {"address", host}, {"port", port}});
    object["service"] = services;
  }
  EntryObject created = {{"on", TimeStampNow()}, {"by", Cp437ToUtf8Text(caller)}};
  if (!system_address.empty()) created["at"] = system_address;
  object["entry"]["created"] = created;
  // Only the tail is taken: the fields stay byte for byte as typed.
  entry.Tail = EntryFromObject(object).Tail;
}

}  // namespace app
}  // namespace vantrell
