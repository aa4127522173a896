/*
 * Keeps the values of an entry's object that travel as text: service addresses, web site, first
 * year online and node count. Each row of the InternetFields table pairs a reader with a writer,
 * and the caller hands the row's protocol back to both, so one address pair serves telnet and SSH
 * alike. A writer checks the text before it touches the object, and returns an empty string on
 * success or the reason for refusal. Empty text clears the web site, the year or the nodes, while
 * services go through RemoveServices.
 */
#include "tools/list/internet_fields.h"

#include <chrono>

#include "app/entry_rules.h"
#include "exchange/entry_values.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// The first service of the protocol as host and port (its own port when
// the entry gives none); false when there is none.
bool FirstService(const EntryObject& object, std::string_view protocol, std::string& host, int& port) {
  for (const ServiceAddress& service : ServicesOf(object)) {
    if (service.protocol != protocol) continue;
    host = service.address;
    port = service.port;
    return true;
  }
  return false;
}

// An address as the screens show it, its own port left out.
std::string AddressValue(const EntryObject& object, std::string_view protocol) {
  std::string host;
  int port = 0;
  if (!FirstService(object, protocol, host, port)) return {};
  return InternetAddressText(host, port, DefaultPort(protocol));
}

// Sets the address of the first service of the protocol, or adds one.
std::string StoreAddress(EntryObject& object, std::string_view protocol, std::string_view text) {
  // The protocol's default port goes into the check, so an address typed without a port is stored
  // with that port written out.
  std::string host;
  int port = 0;
  if (std::string problem = CheckInternetAddress(text, &host, &port, DefaultPort(protocol)); !problem.empty())
    return problem;
  // A missing or malformed service value becomes an empty array first, because the loop and
  // push_back below both need one.
  if (!object.contains("service") || !object["service"].is_array()) object["service"] = EntryObject::array();
  for (EntryObject& service : object["service"]) {
    // Only the stored side is lower-cased, so the protocol passed in must already be lower case. A
    // match has just its address and port replaced: its other keys stay, and so do later services
    // of the same protocol.
    if (!service.is_object() || LowerCase(TextAt(service, "protocol")) != protocol) continue;
    service["address"] = host;
    service["port"] = port;
    return {};
  }
  object["service"].push_back({{"protocol", std::string(protocol)}, {"address", host}, {"port", port}});
  return {};
}

std::string WebValue(const EntryObject& object, std::string_view) { return TextAt(object, "web_site"); }

std::string StoreWeb(EntryObject& object, std::string_view, std::string_view text) {
  if (text.empty()) {
    object.erase("web_site");
    return {};
  }
  // The cast matters where char is signed: without it the bytes of UTF-8 letters would be negative
  // and refused as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return "The web site cannot hold blanks or control characters";
  object["web_site"] = std::string(text);
  return {};
}

// The year the board went online: the start of first_online.
std::string SinceValue(const EntryObject& object, std::string_view) { return TextAt(object, "first_online").substr(0, 4); }

std::string StoreSince(EntryObject& object, std::string_view, std::string_view text) {
  if (text.empty()) {
    object.erase("first_online");
    return {};
  }
  // The clock counts in UTC, so the latest year allowed changes at midnight UTC, not local time.
  const auto today = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const int this_year = static_cast<int>(today.year());
  // Four digits or nothing: a longer text is never summed, so it cannot
  // run past the number's range.
  int year = 0;
  bool digits = text.size() == 4;
  for (std::size_t i = 0; digits && i < text.size(); ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    year = year * 10 + (text[i] - '0');
  }
  if (!digits || year < 1970 || year > this_year)
    return "Since must be a year from 1970 to " + std::to_string(this_year) + ", as 1994";
  // A full date of that year stays as it is.
  if (!TextAt(object, "first_online").starts_with(text))
    object["first_online"] = std::string(text) + "-01-01T00:00:00.000Z";
  return {};
}

std::string NodesValue(const EntryObject& object, std::string_view) {
  auto terminal = object.find("terminal");
  if (terminal == object.end() || !terminal->is_object()) return {};
  auto nodes = terminal->find("nodes");
  // A count that is no integer, or is zero or less, reads as none.
  if (nodes == terminal->end() || !nodes->is_number_integer() || nodes->get<std::int64_t>() <= 0) return {};
  return std::to_string(nodes->get<std::int64_t>());
}

std::string StoreNodes(EntryObject& object, std::string_view, std::string_view text) {
  if (text.empty()) {
    if (auto terminal = object.find("terminal"); terminal != object.end() && terminal->is_object()) {
      terminal->erase("nodes");
      // Clearing the last key drops the terminal object too, so no empty one is left behind. The
      // iterator is invalid after this.
      if (terminal->empty()) object.erase(terminal);
    }
    return {};
  }
  int nodes = 0;
  for (char c : text) {
    // The range test comes before the multiplication, so nodes cannot pass 2559 and never
    // overflows: 99999 grows to 999 and is refused at its fourth digit.
    if (c < '0' || c > '9' || nodes > 255) return "Nodes must be a number from 1 to 255";
    nodes = nodes * 10 + (c - '0');
  }
  if (nodes < 1 || nodes > 255) return "Nodes must be a number from 1 to 255";
  if (!object.contains("terminal") || !object["terminal"].is_object()) object["terminal"] = EntryObject::object();
  object["terminal"]["nodes"] = nodes;
  return {};
}

}  // namespace

const std::vector<InternetField>& InternetFields() {
  static const std::vector<InternetField> fields = {
      {"telnet", "Telnet", "the telnet address, HOST[:PORT]", "telnet", AddressValue, StoreAddress},
      {"ssh", "SSH", "the SSH address, HOST[:PORT]", "ssh", AddressValue, StoreAddress},
      {"web", "Web site", "the web site's address (\"\" for none)", "", WebValue, StoreWeb},
      {"since", "Since", "the year the board went online, YYYY (\"\" for none)", "", SinceValue, StoreSince},
      {"nodes", "Nodes", "how many callers at once, 1-255 (\"\" for none)", "", NodesValue, StoreNodes},
  };
  return fields;
}

const std::vector<RemovableService>& RemovableServices() {
  static const std::vector<RemovableService> services = {{"no-telnet", "telnet"}, {"no-ssh", "ssh"}};
  return services;
}

void RemoveServices(EntryObject& object, std::string_view protocol) {
  auto services = object.find("service");
  if (services == object.end() || !services->is_array()) return;
  // Survivors move into a new array in their old order, since erasing inside the loop would upset
  // the iteration. When none survive, the service key itself goes.
  EntryObject kept = EntryObject::array();
  for (EntryObject& service : *services) {
    if (LowerCase(TextAt(service, "protocol")) != protocol) kept.push_back(std::move(service));
  }
  if (kept.empty())
    object.erase("service");
  else
    *services = std::move(kept);
}

std::string TelnetLink(const EntryObject& object) {
  std::string host;
  int port = 0;
  if (!FirstService(object, "telnet", host, port)) return {};
  // A default port of 0 keeps the real port in the text, even the protocol's own. The text is then
  // read back, and a host that comes out different gives no link.
  const std::string text = InternetAddressText(host, port, 0);
  std::string checked_host;
  if (!CheckInternetAddress(text, &checked_host, nullptr).empty() || checked_host != host) return {};
  return "telnet://" + text;
}

}  // namespace tools_list
}  // namespace vantrell
