#include "exchange/tbg_csv.h"

#include <csv.h>

#include "exchange/entry_values.h"

namespace vantrell {
inline namespace exchange {

namespace {

// What a row of the Guide says about a board, by column.
struct GuideRow {
  std::string name, sysop, new_login, host, telnet_port, ssh_port, web, location, modem, software;
};

// The host a row names: the telnet service's, else the SSH service's.
std::string HostOf(const EntryObject& entry) {
  if (auto telnet = FirstService(entry, "telnet")) return telnet->address;
  if (auto ssh = FirstService(entry, "ssh")) return ssh->address;
  return {};
}
std::string TelnetPort(const EntryObject& entry) {
  auto telnet = FirstService(entry, "telnet");
  return telnet && telnet->port ? std::to_string(*telnet->port) : std::string();
}
// The SSH port, only where the SSH service is at the row's host.
std::string SshPort(const EntryObject& entry) {
  auto ssh = FirstService(entry, "ssh");
  if (!ssh || LowerCase(ssh->address) != LowerCase(HostOf(entry))) return {};
  return std::to_string(ssh->port.value_or(DefaultPort("ssh")));
}
std::string ModemOf(const EntryObject& entry) {
  auto modem = FirstService(entry, "modem");
  return modem ? modem->address : std::string();
}

// The Guide's columns in its order: the heading, the row's value, where a
// value read goes, and whether the Guide always quotes it.
struct GuideColumn {
  std::string_view heading;
  std::string (*value)(const EntryObject& entry);
  std::string GuideRow::*field;
  bool quoted;
};
const GuideColumn kColumns[] = {
    {"bbsName", [](const EntryObject& e) { return TextAt(e, "name"); }, &GuideRow::name, false},
    {"bbsSysop", FirstSysop, &GuideRow::sysop, false},
    // What a new caller types at the login prompt, kept under a key of our own.
    {"newLogin", [](const EntryObject& e) { return TextAt(e, "new_login"); }, &GuideRow::new_login, false},
    {"TelnetAddress", HostOf, &GuideRow::host, false},
    {"bbsPort", TelnetPort, &GuideRow::telnet_port, false},
    {"sshPort", SshPort, &GuideRow::ssh_port, false},
    {"WebAddress", [](const EntryObject& e) { return TextAt(e, "web_site"); }, &GuideRow::web, false},
    {"location", [](const EntryObject& e) { return TextAt(e, "location"); }, &GuideRow::location, true},
    {"Modem", ModemOf, &GuideRow::modem, false},
    {"software", [](const EntryObject& e) { return TextAt(e, "software"); }, &GuideRow::software, true},
};

// The entry a row gives.
EntryObject EntryOf(const GuideRow& row) {
  EntryObject entry = EntryObject::object();
  SetText(entry, "name", row.name);
  AddSysop(entry, row.sysop);
  // A row with only an SSH port is an SSH board; an empty telnet port
  // beside no SSH port is telnet's own.
  if (!row.host.empty() && (!row.telnet_port.empty() || row.ssh_port.empty()))
    AddService(entry, "telnet", row.host, row.telnet_port);
  if (!row.ssh_port.empty()) AddService(entry, "ssh", row.host, row.ssh_port);
  if (!row.modem.empty()) AddService(entry, "modem", row.modem, "");
  SetText(entry, "location", row.location);
  SetText(entry, "software", row.software);
  SetText(entry, "web_site", row.web);
  SetText(entry, "new_login", row.new_login);
  return entry;
}

// A value as a field of the file: quoted (quotes doubled) when the Guide
// quotes its column or the value holds what would end it.
void AppendField(std::string& out, std::string_view value, bool quoted) {
  if (!quoted && value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The state libcsv's callbacks fill.
struct CsvReading {
  ExchangeReading result{"row", {}, {}};
  std::vector<std::string GuideRow::*> columns;  // by position; nullptr for a column not the Guide's
  std::vector<std::string> fields;
  int record = 0;
};

void CsvField(void* data, std::size_t size, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  reading.fields.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

void CsvRecordEnd(int, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  ++reading.record;
  std::vector<std::string> fields = std::move(reading.fields);
  reading.fields.clear();
  if (reading.record == 1) {
    for (const std::string& heading : fields) {
      const std::string folded = LowerCase(Trimmed(heading));
      std::string GuideRow::*field = nullptr;
      for (const GuideColumn& column : kColumns)
        if (LowerCase(column.heading) == folded) field = column.field;
      reading.columns.push_back(field);
    }
    return;
  }
  GuideRow row;
  bool blank = true;
  for (std::size_t i = 0; i < fields.size() && i < reading.columns.size(); ++i) {
    std::string_view value = Trimmed(fields[i]);
    blank = blank && value.empty();
    if (reading.columns[i] != nullptr) row.*reading.columns[i] = std::string(value);
  }
  for (std::size_t i = reading.columns.size(); i < fields.size(); ++i) blank = blank && Trimmed(fields[i]).empty();
  if (blank) return;
  ExchangeRow made;
  made.number = reading.record;
  if (fields.size() > reading.columns.size())
    made.problem = "has " + std::to_string(fields.size()) + " fields, the heading " +
                   std::to_string(reading.columns.size());
  else
    made.object = EntryOf(row);
  reading.result.rows.push_back(std::move(made));
}

// Blanks belong to the field; the reader trims them itself.
int NoBlanks(unsigned char) { return 0; }

}  // namespace

ExchangeReading ReadTbgCsv(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  CsvReading reading;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    reading.result.error = "out of memory";
    return reading.result;
  }
  csv_set_space_func(&parser, NoBlanks);
  std::size_t read = csv_parse(&parser, text.data(), text.size(), CsvField, CsvRecordEnd, &reading);
  if (read != text.size() || csv_fini(&parser, CsvField, CsvRecordEnd, &reading) != 0)
    reading.result.error = "not CSV at row " + std::to_string(reading.record + 1) + ": " +
                           csv_strerror(csv_error(&parser)) + " (a quote out of place?)";
  csv_free(&parser);
  if (reading.result.error.empty()) {
    bool named = false, addressed = false;
    for (auto field : reading.columns) {
      named = named || field == &GuideRow::name;
      addressed = addressed || field == &GuideRow::host;
    }
    if (reading.record == 0 || !named || !addressed)
      reading.result.error = "no heading row with bbsName and TelnetAddress";
  }
  if (!reading.result.error.empty()) reading.result.rows.clear();
  return reading.result;
}

std::string WriteTbgCsv(const std::vector<EntryObject>& entries, const ExchangeWriting&) {
  std::string out;
  for (const GuideColumn& column : kColumns) {
    if (&column != kColumns) out += ", ";
    out += column.heading;
  }
  out += '\n';
  for (const EntryObject& entry : entries) {
    for (const GuideColumn& column : kColumns) {
      if (&column != kColumns) out += ',';
      AppendField(out, column.value(entry), column.quoted);
    }
    out += '\n';
  }
  return out;
}

}  // namespace exchange
}  // namespace vantrell
