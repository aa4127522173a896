/*
 * Reads and writes single values of an entry's JSON object, and cleans texts on their way in or
 * out. The readers give an empty result when a key is missing or holds the wrong type, so callers
 * need no type checks of their own. Service reading goes through ServiceEntries, which lowers the
 * protocol and range-checks the port. On the writing side AddService lets PortValue decide whether
 * a port is stored as a number, as text or not at all.
 */
#include "exchange/entry_values.h"

namespace vantrell {
inline namespace exchange {

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // Works byte by byte without the locale, so the bytes of UTF-8 letters pass through unchanged.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

void SetText(EntryObject& object, std::string_view key, std::string_view text) {
  if (!text.empty()) object[std::string(key)] = std::string(text);
}

std::string FirstSysop(const EntryObject& object) {
  auto sysops = object.find("sysop");
  if (sysops == object.end() || !sysops->is_array() || sysops->empty()) return {};
  return TextAt((*sysops)[0], "name");
}

void AddSysop(EntryObject& object, std::string_view name) {
  if (name.empty()) return;
  // Assigns a new one-element list, so sysops already in the object are replaced, not added to.
  object["sysop"] = EntryObject::array({EntryObject{{"name", std::string(name)}}});
}

std::string JoinedDescription(const EntryObject& object) {
  std::string joined;
  auto lines = object.find("description");
  if (lines == object.end() || !lines->is_array()) return joined;
  for (const EntryObject& line : *lines) {
    // Skipped lines add no blank either: "A", "", "B" gives "A B".
    if (!line.is_string() || line.get_ref<const std::string&>().empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line.get_ref<const std::string&>();
  }
  return joined;
}

std::vector<ServiceEntry> ServiceEntries(const EntryObject& object) {
  std::vector<ServiceEntry> found;
  auto services = object.find("service");
  if (services == object.end() || !services->is_array()) return found;
  for (const EntryObject& service : *services) {
    if (!service.is_object()) continue;
    ServiceEntry entry{LowerCase(TextAt(service, "protocol")), TextAt(service, "address"), std::nullopt,
                       TextAt(service, "description")};
    if (auto port = service.find("port"); port != service.end() && port->is_number_integer()) {
      // Read at 64 bits so the range is checked before the cast to int. 65536 leaves port unset,
      // but the service itself is still kept.
      const auto value = port->get<std::int64_t>();
      if (value >= 0 && value <= 65535) entry.port = static_cast<int>(value);
    }
    found.push_back(std::move(entry));
  }
  return found;
}

std::optional<ServiceEntry> FirstService(const EntryObject& object, std::string_view protocol) {
  // The protocols compared here are already lower case, so protocol must be passed in lower case
  // too. The match can be moved out because the list is a temporary.
  for (ServiceEntry& service : ServiceEntries(object))
    if (service.protocol == protocol) return std::move(service);
  return std::nullopt;
}

std::optional<EntryObject> PortValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    // Testing value before it grows keeps it from overflowing on long digit runs: "655360" stops
    // at its sixth digit with value at 65536. "65536" ends the loop first and is caught by the
    // check below.
    if (c < '0' || c > '9' || value > 65535) return EntryObject(std::string(text));
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return EntryObject(std::string(text));
  return EntryObject(value);
}

void AddService(EntryObject& object, std::string_view protocol, std::string_view address,
                std::string_view port_text) {
  EntryObject service = {{"protocol", std::string(protocol)}, {"address", std::string(address)}};
  if (std::optional<EntryObject> port = PortValue(port_text)) service["port"] = *port;
  if (!object.contains("service")) object["service"] = EntryObject::array();
  object["service"].push_back(std::move(service));
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // The result is a view into text, so it must not outlive the characters text points to.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string MarkupEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace exchange
}  // namespace vantrell
