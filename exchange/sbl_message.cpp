/*
 * Turns list entries into message bodies and back. An encoded body holds a legacy block of key
 * lines, then the entry as JSON between two marker lines, then the tail line. Decoding brings the
 * body to UTF-8, cuts it into lines and prefers the JSON; without it the key lines run through a
 * handler table that fills one LegacyReading, so their order matters. The stamps under "entry" are
 * dropped in both directions, yet SblEntryProblem needs them, so a freshly decoded entry fails
 * that check until they are set.
 */
#include "exchange/sbl_message.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "session/code_page_437.h"

namespace vantrell {
inline namespace exchange {

namespace {

constexpr std::string_view kJsonBegin = "json-begin";
constexpr std::string_view kJsonEnd = "json-end";
// Key, colon and blanks take this many columns; the value starts after them.
constexpr std::size_t kValueColumn = 15;
constexpr std::size_t kMaxNetworks = 10;
constexpr std::int64_t kMegabyte = 1048576;
constexpr int kInternetMinRate = 65535;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::string RightTrimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The count of characters of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8) {
  // Counts each byte that is not a continuation byte (10xxxxxx), so a two-byte letter counts once.
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// True when the text is well-formed UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. The bytes C0 80 decode to
    // 0, below the 0x80 of length 2, and are refused as overlong.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A whole decimal number, none for anything else.
std::optional<std::int64_t> NumberOf(std::string_view text) {
  // The whole text must be used up: "23" gives 23, while "23 ", "+5", an empty text and a number
  // past 64 bits give none. A minus sign is accepted, so callers that need a positive number check
  // for it.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A JSON number as a whole number, none when it is not one.
std::optional<std::int64_t> WholeNumber(const EntryObject& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_float()) return static_cast<std::int64_t>(value.get<double>());
  return std::nullopt;
}

// The legacy block's lines: key, colon, blanks to the value's column.
class LegacyWriter {
 public:
  explicit LegacyWriter(std::string_view line_end) : line_end_(line_end) {}
  void Line(std::string_view key, std::string_view value) {
    std::string head = std::string(key) + ":";
    // "Name:" gets ten blanks, which puts its value after column 15. A key too long for the column
    // gets no blank at all.
    if (head.size() < kValueColumn) head.append(kValueColumn - head.size(), ' ');
    text_ += head + std::string(value) + line_end_;
  }
  void Text(const EntryObject& object, std::string_view key, std::string_view label) {
    const std::string value = TextAt(object, key);
    if (!value.empty()) Line(label, value);
  }
  void Number(std::string_view key, std::int64_t value) {
    // Zero also stands for a missing value in NumberAt, so such a line is left out.
    if (value != 0) Line(key, std::to_string(value));
  }
  std::string& Out() { return text_; }

 private:
  std::string line_end_;
  std::string text_;
};

// "YYYY-MM-DD..." as the legacy block's MM/DD/YY; empty when it is no date.
std::string BirthOf(std::string_view iso) {
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return {};
  // Only the last two digits of the year survive: "1994-05-01" becomes "05/01/94". The "birth"
  // handler below works the century out again.
  return std::string(iso.substr(5, 2)) + "/" + std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(2, 2));
}

// The totals the legacy block carries, by its key and the JSON's.
struct TotalKey {
  std::string_view legacy;
  std::string_view json;
};
constexpr TotalKey kTotals[] = {{"Msgs", "msgs"}, {"Files", "files"}, {"Users", "users"},
                                {"Subs", "subs"}, {"Dirs", "dirs"},   {"Xtrns", "doors"}};

// The object's array at key, an empty one when it holds something else.
EntryObject ArrayAt(const EntryObject& object, std::string_view key) {
  // Returns a copy, which the range loops below keep alive while they run over it.
  auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : EntryObject::array();
}
EntryObject ObjectAt(const EntryObject& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : EntryObject::object();
}
std::int64_t NumberAt(const EntryObject& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? 0 : WholeNumber(*found).value_or(0);
}

// The services' lines: a modem's number and rates, a telnet address and its
// port when not 23; other protocols travel in the JSON block only.
void WriteServices(LegacyWriter& out, const EntryObject& entry) {
  for (const EntryObject& service : ArrayAt(entry, "service")) {
    if (!service.is_object()) continue;
    const std::string protocol = Lower(TextAt(service, "protocol"));
    if (protocol == "modem") {
      // The address line comes first because the reader starts a new service at it and gives the
      // rate and port lines that follow to that service.
      out.Line("Number", TextAt(service, "address"));
      if (service.contains("min_rate")) out.Line("MinRate", std::to_string(NumberAt(service, "min_rate")));
      if (service.contains("max_rate")) out.Line("MaxRate", std::to_string(NumberAt(service, "max_rate")));
      out.Text(service, "description", "Modem");
    } else if (protocol == "telnet") {
      out.Line("Telnet", TextAt(service, "address"));
      const std::int64_t port = NumberAt(service, "port");
      // Leaving out 23 loses nothing, as the reader sets 23 on each Telnet line before any Port
      // line.
      if (port != 0 && port != 23) out.Line("Port", std::to_string(port));
    }
  }
}

// The legacy block, in the order older importers expect.
std::string LegacyBlock(const EntryObject& entry, std::string_view line_end) {
  LegacyWriter out(line_end);
  out.Line("Name", TextAt(entry, "name"));
  if (std::string birth = BirthOf(TextAt(entry, "first_online")); !birth.empty()) out.Line("Birth", birth);
  out.Text(entry, "software", "Software");
  bool first = true;
  for (const EntryObject& sysop : ArrayAt(entry, "sysop")) {
    if (!sysop.is_object()) continue;
    out.Line("Sysop", TextAt(sysop, "name"));
    // Only the first sysop's address is written; the reader likewise gives an e-mail line to the
    // first sysop in its list.
    if (first) out.Text(sysop, "email", "e-mail");
    first = false;
  }
  out.Text(entry, "web_site", "Web-site");
  out.Text(entry, "location", "Location");
  WriteServices(out, entry);
  std::size_t networks = 0;
  for (const EntryObject& network : ArrayAt(entry, "network")) {
    if (!network.is_object() || networks++ == kMaxNetworks) continue;
    out.Line("Network", TextAt(network, "name"));
    out.Line("Address", TextAt(network, "address"));
  }
  const EntryObject terminal = ObjectAt(entry, "terminal");
  for (const EntryObject& type : ArrayAt(terminal, "types"))
    if (type.is_string()) out.Line("Terminal", type.get<std::string>());
  out.Number("Nodes", NumberAt(terminal, "nodes"));
  const EntryObject total = ObjectAt(entry, "total");
  // Whole megabytes, rounded down: 1500000 bytes give 1. Less than one megabyte gives 0, and the
  // line is left out.
  out.Number("Megs", NumberAt(total, "storage") / kMegabyte);
  for (const TotalKey& key : kTotals) out.Number(key.legacy, NumberAt(total, key.json));
  for (const EntryObject& line : ArrayAt(entry, "description"))
    if (line.is_string()) out.Line("Desc", line.get<std::string>());
  return std::move(out.Out());
}

// The entry being read from a legacy block: the service and network the
// lines after a Number, Telnet or Network line speak of.
struct LegacyReading {
  EntryObject entry;
  // By position: the object's storage moves as keys are added.
  std::optional<std::size_t> service, network;
  // Looked up afresh on each call; the pointer holds only until the entry is next added to. Null
  // until a Number or Telnet line has been read.
  EntryObject* Service() { return service ? &entry["service"][*service] : nullptr; }
  EntryObject* Network() { return network ? &entry["network"][*network] : nullptr; }
};

using LegacyHandler = void (*)(LegacyReading& reading, const std::string& value);

EntryObject& Terminal(EntryObject& entry) {
  // Makes the object with both keys on first use, so Terminal and Nodes lines can come in either
  // order.
  EntryObject& terminal = entry["terminal"];
  if (!terminal.is_object()) terminal = {{"nodes", 0}, {"types", EntryObject::array()}};
  return terminal;
}
void SetTotal(LegacyReading& reading, std::string_view key, const std::string& value, std::int64_t unit = 1) {
  std::optional<std::int64_t> number = NumberOf(value);
  // Dividing the limit by unit tests for overflow before the multiplication happens. Negative or
  // unreadable totals are dropped; a Megs value of 5 is stored as 5242880.
  if (!number || *number < 0 || *number > INT64_MAX / unit) return;
  reading.entry["total"][std::string(key)] = *number * unit;
}
EntryObject& NewService(LegacyReading& reading, std::string_view protocol, const std::string& address) {
  EntryObject& services = reading.entry["service"];
  services.push_back({{"protocol", protocol}, {"address", address}});
  // Makes the new service the one that later Port, MinRate and MaxRate lines change.
  reading.service = services.size() - 1;
  return services.back();
}
// "proto://host" split into its protocol and host.
void SplitUrl(EntryObject& service) {
  const std::string address = TextAt(service, "address");
  const std::size_t at = address.find("://");
  // Without "://", or with nothing in front of it, the service stays as it is, so the caller sets
  // a fallback protocol first.
  if (at == std::string::npos || at == 0) return;
  service["protocol"] = Lower(address.substr(0, at));
  service["address"] = address.substr(at + 3);
}

struct LegacyKey {
  std::string_view key;  // lower case
  LegacyHandler handle;
};
const LegacyKey kLegacyKeys[] = {
    {"birth",
     [](LegacyReading& r, const std::string& v) {
       if (v.size() != 8 || v[2] != '/' || v[5] != '/') return;
       std::optional<std::int64_t> yy = NumberOf(v.substr(6, 2));
       if (!yy) return;
       // The two digits fall into 1970 to 2069: 94 gives 1994, while 05 gives 1905, which is
       // before 1970 and so becomes 2005.
       std::int64_t year = 1900 + *yy;
       if (year < 1970) year += 100;
       r.entry["first_online"] =
           std::to_string(year) + "-" + v.substr(0, 2) + "-" + v.substr(3, 2) + "T00:00:00.000Z";
     }},
    {"software", [](LegacyReading& r, const std::string& v) { r.entry["software"] = v; }},
    {"web-site", [](LegacyReading& r, const std::string& v) { r.entry["web_site"] = v; }},
    {"location", [](LegacyReading& r, const std::string& v) { r.entry["location"] = v; }},
    {"sysop", [](LegacyReading& r, const std::string& v) { r.entry["sysop"].push_back({{"name", v}}); }},
    {"e-mail",
     [](LegacyReading& r, const std::string& v) {
       // Ignored when no Sysop line came before it, as there is no one to attach it to.
       if (r.entry.contains("sysop") && !r.entry["sysop"].empty()) r.entry["sysop"][0]["email"] = v;
     }},
    {"number",
     [](LegacyReading& r, const std::string& v) {
       NewService(r, "modem", v);
     }},
    {"telnet",
     [](LegacyReading& r, const std::string& v) {
       NewService(r, "telnet", v)["port"] = 23;
     }},
    {"port",
     [](LegacyReading& r, const std::string& v) {
       // Replaces the 23 a Telnet line has set. Without a service or a readable number the line is
       // ignored.
       if (std::optional<std::int64_t> port = NumberOf(v); port && r.Service()) (*r.Service())["port"] = *port;
     }},
    {"minrate",
     [](LegacyReading& r, const std::string& v) {
       std::optional<std::int64_t> rate = NumberOf(v);
       EntryObject* service = r.Service();
       if (!rate || !service) return;
       if (*rate != kInternetMinRate) {
         (*service)["min_rate"] = *rate;
         return;
       }
       (*service)["protocol"] = "telnet";
       SplitUrl(*service);
       (*service)["port"] = DefaultPort(TextAt(*service, "protocol"));
     }},
    {"maxrate",
     [](LegacyReading& r, const std::string& v) {
       std::optional<std::int64_t> rate = NumberOf(v);
       EntryObject* service = r.Service();
       // Relies on MinRate having come first: once that line has turned the service from a modem
       // into an internet one, the maximum rate is its port. After MinRate 65535, MaxRate 2323
       // sets port 2323.
       if (!rate || !service) return;
       (*service)[Lower(TextAt(*service, "protocol")) == "modem" ? "max_rate" : "port"] = *rate;
     }},
    {"network",
     [](LegacyReading& r, const std::string& v) {
       EntryObject& networks = r.entry["network"];
       networks.push_back({{"name", v}});
       r.network = networks.size() - 1;
     }},
    {"address",
     [](LegacyReading& r, const std::string& v) {
       // Belongs to the latest Network line, and is ignored before the first one.
       if (EntryObject* network = r.Network()) (*network)["address"] = v;
     }},
    {"terminal", [](LegacyReading& r, const std::string& v) { Terminal(r.entry)["types"].push_back(v); }},
    {"nodes",
     [](LegacyReading& r, const std::string& v) {
       if (std::optional<std::int64_t> nodes = NumberOf(v)) Terminal(r.entry)["nodes"] = *nodes;
     }},
    {"desc", [](LegacyReading& r, const std::string& v) { r.entry["description"].push_back(v); }},
    {"megs", [](LegacyReading& r, const std::string& v) { SetTotal(r, "storage", v, kMegabyte); }},
    {"msgs", [](LegacyReading& r, const std::string& v) { SetTotal(r, "msgs", v); }},
    {"files", [](LegacyReading& r, const std::string& v) { SetTotal(r, "files", v); }},
    {"users", [](LegacyReading& r, const std::string& v) { SetTotal(r, "users", v); }},
    {"subs", [](LegacyReading& r, const std::string& v) { SetTotal(r, "subs", v); }},
    {"dirs", [](LegacyReading& r, const std::string& v) { SetTotal(r, "dirs", v); }},
    {"xtrns", [](LegacyReading& r, const std::string& v) { SetTotal(r, "doors", v); }},
};

// A legacy line's key and value: blanks, letters and hyphens, a colon,
// blanks, the rest. False for any other line.
bool SplitLegacyLine(std::string_view line, std::string* key, std::string* value) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  const std::size_t colon = line.find(':', at);
  if (colon == std::string_view::npos || colon == at) return false;
  for (std::size_t i = at; i < colon; ++i) {
    const char c = line[i];
    // Ordinary prose is mostly sorted out here: "See also: x" has a blank before its colon and is
    // no key line.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  *key = Lower(line.substr(at, colon - at));
  const std::size_t start = line.find_first_not_of(' ', colon + 1);
  *value = start == std::string_view::npos ? std::string() : std::string(line.substr(start));
  return true;
}

EntryObject ReadLegacy(const std::vector<std::string>& lines) {
  LegacyReading reading;
  reading.entry = EntryObject::object();
  // Lines that are no key line and keys without a table row are passed over. Name is one of these,
  // as DecodeSblEntry takes the name from the subject. A repeated Sysop or Desc line adds to its
  // list, while a repeated Software or Location line replaces the value.
  for (const std::string& raw : lines) {
    const std::string line = RightTrimmed(raw);
    std::string key, value;
    if (line.empty() || !SplitLegacyLine(line, &key, &value)) continue;
    for (const LegacyKey& row : kLegacyKeys)
      if (row.key == key) row.handle(reading, value);
  }
  return std::move(reading.entry);
}

// The legacy spellings of the rates, as a reader of older messages meets them.
void NormaliseRates(EntryObject& entry) {
  auto found = entry.find("service");
  if (found == entry.end() || !found->is_array()) return;
  for (EntryObject& service : *found) {
    if (!service.is_object()) continue;
    for (auto [legacy, name] : {std::pair{"minrate", "min_rate"}, std::pair{"maxrate", "max_rate"}}) {
      auto rate = service.find(legacy);
      if (rate == service.end()) continue;
      // A service that has both spellings keeps the current one; the old key goes either way.
      if (!service.contains(name)) service[name] = *rate;
      service.erase(legacy);
    }
  }
}

}  // namespace

SblKind SblKindOf(std::string_view to) {
  if (EqualNoCase(to, kSblAddressee)) return SblKind::Entry;
  if (EqualNoCase(to, kSblRemoveAddressee)) return SblKind::Remove;
  return SblKind::Other;
}

std::string EncodeSblEntry(const EntryObject& entry, std::string_view tail_line, std::string_view line_end) {
  std::string body = LegacyBlock(entry, line_end);
  // The legacy block ends its own last line, so this leaves an empty line before the marker.
  body += std::string(line_end) + std::string(kJsonBegin) + std::string(line_end);
  // Works on a copy, so the caller's entry keeps its stamps.
  EntryObject shared = entry;
  shared.erase("entry");
  // Escaping to ASCII lets the block survive a change of character set on the way. Line ends
  // inside strings are escaped as well, so each raw one in the dump is layout and can be swapped
  // for line_end.
  std::string json = shared.dump(1, ' ', true, EntryObject::error_handler_t::replace);
  for (char c : json) {
    if (c == '\n')
      body += line_end;
    else
      body += c;
  }
  body += std::string(line_end) + std::string(kJsonEnd) + std::string(line_end);
  body += std::string(tail_line) + std::string(line_end);
  return body;
}

std::string EncodeSblRemove(std::string_view name, std::string_view line_end) {
  LegacyWriter out(line_end);
  // A removal carries the name alone, with no JSON block and no tail line.
  out.Line("Name", name);
  return std::move(out.Out());
}

std::string SblBodyText(std::string_view body) {
  // Decided once for the whole body: a single byte sequence that is not UTF-8 makes all of it be
  // read as code page 437. Plain ASCII counts as UTF-8 and passes unchanged.
  if (IsUtf8(body)) return std::string(body);
  // The line ends and other control bytes stay what they are.
  std::string text;
  for (char c : body) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F)
      text += c;
    else
      AppendCp437AsUtf8(text, byte);
  }
  return text;
}

std::vector<std::string> SblLines(std::string_view body) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(at, end - at);
    // A tear line ends the entry's text; it and whatever follows, such as a tail, are not
    // returned.
    if (line == "---" || line.starts_with("--- ")) break;
    lines.emplace_back(line);
    at = end;
    // CR LF counts as one line end, a lone CR or LF as one too. Empty lines are kept, but a final
    // line end adds no empty line after it.
    if (at < body.size()) at += body.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

std::string SblName(std::string_view subject) { return RightTrimmed(subject); }

EntryObject DecodeSblEntry(std::string_view body, std::string_view subject_bytes) {
  const std::vector<std::string> lines = SblLines(SblBodyText(body));
  const std::string subject = SblBodyText(subject_bytes);
  std::optional<std::size_t> begin, end;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Overwritten on each match, so the last marker of each kind counts. The whole line must
    // match, in any case.
    if (EqualNoCase(lines[i], kJsonBegin)) begin = i;
    if (EqualNoCase(lines[i], kJsonEnd)) end = i;
  }
  EntryObject entry;
  if (begin && end && *begin + 1 < *end) {
    std::string joined;
    // Joined by a blank because the JSON may have been wrapped on the way; between its tokens a
    // blank changes nothing.
    for (std::size_t i = *begin + 1; i < *end; ++i) joined += (joined.empty() ? "" : " ") + lines[i];
    entry = ParseObject(joined);
    // Broken JSON does not fall back to the legacy lines. The entry is left with its name only,
    // and SblEntryProblem then reports the missing service.
    if (entry.is_discarded() || !entry.is_object()) entry = EntryObject{{"name", SblName(subject)}};
  } else {
    entry = ReadLegacy(lines);
    // Set after the legacy lines are read, so the subject alone decides the name here. In the JSON
    // case the object's own name stands.
    entry["name"] = SblName(subject);
  }
  // The sender's stamps and import mark are not taken over from a message.
  entry.erase("entry");
  entry.erase("imported");
  NormaliseRates(entry);
  return entry;
}

std::string SblEntryProblem(const EntryObject& entry) {
  const std::string name = TextAt(entry, "name");
  if (name.empty()) return "the entry has no name";
  // Counted in characters, not bytes, so accented letters do not use up the limit faster.
  if (CharacterCount(name) > kSblNameMax) return "the name is longer than 30 characters";
  auto services = entry.find("service");
  if (services == entry.end() || !services->is_array() || services->empty()) return "the entry names no service";
  // A missing or mistyped "entry" or "created" reads as an empty object, so both end in the same
  // message as an empty creator.
  const EntryObject stamps = ObjectAt(entry, "entry");
  if (TextAt(ObjectAt(stamps, "created"), "by").empty()) return "the entry does not name its creator";
  return {};
}

}  // namespace exchange
}  // namespace vantrell
