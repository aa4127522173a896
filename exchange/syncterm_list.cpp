#include "exchange/syncterm_list.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "exchange/entry_values.h"
#include "session/code_page_437.h"
#include "session/cp437_text.h"

namespace vantrell {
inline namespace exchange {

namespace {

// The protocols a section is written for, in the order a board's sections
// come (the first is the one a caller dials by the board's name).
constexpr std::string_view kWrittenProtocols[] = {"ssh", "telnet", "rlogin", "modem"};

// SyncTERM's connection types as it names them, and the protocol each is
// in the list's entries (SSH without authentication is still ssh).
struct ConnectionType {
  std::string_view name;
  std::string_view protocol;
};
constexpr ConnectionType kConnectionTypes[] = {
    {"Unknown", "unknown"}, {"RLogin", "rlogin"}, {"RLoginReversed", "rlogin"}, {"Telnet", "telnet"},
    {"Raw", "raw"},         {"SSH", "ssh"},       {"SSHNA", "ssh"},             {"Modem", "modem"},
    {"Serial", "serial"},   {"NoRTS", "serial"},  {"Shell", "shell"},           {"MBBSGhost", "mbbsghost"},
    {"TelnetS", "telnets"}, {"MQTT", "mqtt"},
};
// A missing or blank ConnectionType means SSH to SyncTERM.
constexpr std::size_t kDefaultType = 5;

// The longest section name, value and line SyncTERM reads, in bytes.
constexpr std::size_t kNameBytes = 30;
constexpr std::size_t kValueBytes = 1023;
constexpr std::size_t kLineBytes = 2047;
// The most entries SyncTERM loads.
constexpr std::size_t kMostSections = 100000;

// The screen modes that show PETSCII, for a service described as one.
constexpr std::string_view kPetsciiPrefixes[] = {"petscii", "commodore"};

// A value as the file holds it: code page 437, cut where SyncTERM cuts.
std::string FileText(std::string_view utf8, std::size_t bytes) {
  std::string text = Utf8ToCp437Lossy(utf8);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';  // one line per key
  if (text.size() > bytes) text.resize(bytes);
  return text;
}

// Text padded with blanks to width on the right (left) or cut to it.
std::string Left(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}
std::string Right(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return std::string(width - text.size(), ' ') + text;
}

// The section names a board's later service may take, in the order tried,
// from the board's name as the file holds it; each 30 bytes.
std::vector<std::string> LaterNames(const std::string& name, const ServiceEntry& service) {
  std::vector<std::string> names = {Left(name, 23) + " " + Right(service.protocol, 6)};
  if (!service.description.empty())
    names.push_back(Left(name, 20) + Right(FileText(service.description, 10), 10));
  else
    names.push_back(Left(name, 24) + " " + Right(service.port ? std::to_string(*service.port) : "", 5));
  return names;
}

// True when the service shows PETSCII: its description says so, or the
// board's character set is PETSCII.
bool ShowsPetscii(const ServiceEntry& service, const EntryObject& entry) {
  const std::string description = LowerCase(service.description);
  for (std::string_view prefix : kPetsciiPrefixes)
    if (description.starts_with(prefix)) return true;
  return TextAt(entry, "charset") == "PETSCII";
}

// The connection type a value names, as SyncTERM matches it: the whole name
// without regard to case, then a start of one or the other, then an index.
std::size_t ConnectionTypeOf(std::string_view value) {
  value = value.substr(0, value.find_first_of(" \t"));
  if (value.empty()) return kDefaultType;
  const std::string lower = LowerCase(value);
  for (std::size_t i = 0; i < std::size(kConnectionTypes); ++i)
    if (LowerCase(kConnectionTypes[i].name) == lower) return i;
  for (std::size_t i = 0; i < std::size(kConnectionTypes); ++i) {
    const std::string name = LowerCase(kConnectionTypes[i].name);
    if (name.starts_with(lower) || lower.starts_with(name)) return i;
  }
  if (value.find_first_not_of("0123456789") == std::string_view::npos)
    return std::min<std::size_t>(std::stoul(std::string(value.substr(0, 6))), std::size(kConnectionTypes) - 1);
  return kDefaultType;
}

// One section as read: its name, its keys (the first of each), its place.
struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // lower-case key, value
  std::string Value(std::string_view key) const {
    for (const auto& [k, v] : keys)
      if (k == key) return v;
    return {};
  }
  bool Has(std::string_view key) const {
    return std::any_of(keys.begin(), keys.end(), [key](const auto& pair) { return pair.first == key; });
  }
};

// The sections of the file as SyncTERM's fast parser finds them.
std::vector<Section> ReadSections(std::string_view text) {
  std::vector<Section> sections;
  std::unordered_set<std::string> seen;  // folded names
  bool skipping = true;  // keys before the first section, or in a dropped one
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.size() > kLineBytes) line = line.substr(0, kLineBytes);
    // Byte FFh counts as a blank.
    std::string_view trimmed = Trimmed(line);
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) == 0xFF) trimmed = Trimmed(trimmed.substr(0, trimmed.size() - 1));
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      std::size_t close = trimmed.rfind(']');
      if (close == std::string_view::npos || close == 0) continue;
      std::string name(trimmed.substr(1, close - 1));
      if (name.size() > kNameBytes) name.resize(kNameBytes);
      skipping = !seen.insert(LowerCase(name)).second || sections.size() >= kMostSections;
      if (!skipping) sections.push_back({name, {}});
      continue;
    }
    if (skipping) continue;
    std::size_t equals = trimmed.find('=');
    std::size_t colon = trimmed.find(':');
    std::size_t split = colon < equals ? colon : equals;
    if (split == std::string_view::npos) continue;
    std::string key = LowerCase(Trimmed(trimmed.substr(0, split)));
    std::string_view value = trimmed.substr(split + 1);
    value = value.substr(0, value.find('\xFF'));
    value = Trimmed(value);
    if (value.size() > kValueBytes) value = value.substr(0, kValueBytes);
    if (!sections.back().Has(key)) sections.back().keys.emplace_back(std::move(key), std::string(value));
  }
  return sections;
}

// A board being read back.
struct Board {
  ExchangeRow row;
  std::string section;  // the name of its first section, as the file holds it
};

}  // namespace

ExchangeReading ReadSynctermList(std::string_view text) {
  ExchangeReading reading{"board", {}, {}};
  const bool utf8 = IsUtf8(text);
  auto as_utf8 = [utf8](std::string_view value) { return utf8 ? std::string(value) : Cp437ToUtf8Text(value); };
  std::vector<Board> boards;
  for (const Section& section : ReadSections(text)) {
    const ConnectionType& type = kConnectionTypes[ConnectionTypeOf(section.Value("connectiontype"))];
    ServiceEntry service{std::string(type.protocol), as_utf8(section.Value("address")), std::nullopt, {}};
    std::string port_text = section.Value("port");
    // SyncTERM reads the leading digits as a 16-bit number.
    if (section.Has("port")) {
      std::size_t digits = port_text.find_first_not_of("0123456789");
      port_text = port_text.substr(0, digits);
      if (port_text.empty()) port_text = "0";
      if (port_text.size() > 6) port_text = "65536";
      port_text = std::to_string(std::stoul(port_text) % 65536);
      service.port = std::stoi(port_text);
    }
    Board* owner = nullptr;
    for (Board& board : boards)
      for (const std::string& later : LaterNames(board.section, service))
        if (later == section.name) owner = &board;
    if (owner == nullptr) {
      Board board;
      board.row.number = static_cast<int>(boards.size()) + 1;
      board.section = section.name;
      SetText(board.row.object, "name", Trimmed(as_utf8(section.name)));
      std::string comment = as_utf8(section.Value("comment"));
      if (!comment.empty()) board.row.object["description"] = EntryObject::array({comment});
      boards.push_back(std::move(board));
      owner = &boards.back();
    }
    AddService(owner->row.object, service.protocol, service.address,
               service.port ? std::to_string(*service.port) : std::string());
    const std::string mode = LowerCase(section.Value("screenmode"));
    if (mode.starts_with("c64") || mode.starts_with("c128")) owner->row.object["charset"] = "PETSCII";
  }
  for (Board& board : boards) reading.rows.push_back(std::move(board.row));
  return reading;
}

std::string WriteSynctermList(const std::vector<EntryObject>& entries, const ExchangeWriting& writing) {
  std::string out;
  if (!writing.title.empty()) out += "; " + FileText(writing.title, kValueBytes) + "\n\n";
  std::unordered_set<std::string> used;  // folded section names, as SyncTERM compares them
  char line[64];
  for (const EntryObject& entry : entries) {
    std::vector<ServiceEntry> services;
    const std::vector<ServiceEntry> all = ServiceEntries(entry);
    for (std::string_view protocol : kWrittenProtocols)
      for (const ServiceEntry& service : all)
        if (service.protocol == protocol) services.push_back(service);
    const std::string name = FileText(TextAt(entry, "name"), kNameBytes);
    for (std::size_t i = 0; i < services.size(); ++i) {
      const ServiceEntry& service = services[i];
      std::vector<std::string> names = LaterNames(name, service);
      if (i == 0) names.insert(names.begin(), name);
      std::string section;
      for (std::string& candidate : names) {
        if (candidate.size() > kNameBytes) candidate.resize(kNameBytes);
        if (used.insert(LowerCase(candidate)).second) {
          section = candidate;
          break;
        }
      }
      if (section.empty()) continue;  // every name taken: SyncTERM would drop it anyway
      out += "[" + section + "]\n";
      out += "\tConnectionType=" + service.protocol + "\n";
      out += "\tAddress=" + FileText(service.address, 64) + "\n";
      int port = service.port.value_or(service.protocol == "modem" ? 0 : DefaultPort(service.protocol));
      if (port != 0) {
        std::snprintf(line, sizeof line, "\tPort=%d\n", port);
        out += line;
      }
      if (ShowsPetscii(service, entry)) {
        const bool wide = service.description.find("80") != std::string::npos;
        out += wide ? "\tScreenMode=C128-80col\n" : "\tScreenMode=C64\n";
        out += "\tNoStatus=true\n";
      }
      if (i == 0) {
        const std::string comment = FileText(JoinedDescription(entry), kValueBytes);
        if (!comment.empty()) out += "\tComment=" + comment + "\n";
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace exchange
}  // namespace vantrell
