/*
 * Judges the text of a BBS entry and of its internet services, answering with a message for a
 * refusal and an empty string for acceptance. Field checks go through one table, kRules: RuleOf
 * finds a row, CheckEntryField applies it to typed text, and EntryProblems walks the same rows
 * over a stored entry. EntryProblems first asks ServiceProblems about the tail, because an
 * internet service there loosens the field checks. Storing does not check, so callers run
 * CheckEntryField before SetFieldValue.
 */
#include "app/entry_rules.h"

#include <cstdlib>

#include "platform/ip_address.h"

namespace vantrell {
inline namespace app {

namespace {

// A field of the entry as text, and set from text.
template <auto Member>
std::string_view Get(const BbsEntry& entry) {
  return (entry.*Member).view();
}
// The member is a template argument, so each instantiation is a plain function whose address fits
// the table's value and store pointers.
template <auto Member>
void Set(BbsEntry& entry, std::string_view text) {
  entry.*Member = text;
}

// The widths repeat the BoundedText sizes in BbsEntry and must change with them: a larger number
// here would accept text that the store then cuts. An EntryField without a row makes RuleOf abort.
// Row order is also the order of EntryProblems' field messages.
const std::vector<EntryFieldRule> kRules = {
    {EntryField::Name, "Name of BBS", 20, true, Get<&BbsEntry::Name>, Set<&BbsEntry::Name>},
    {EntryField::Speed, "Modem Speed", 5, true, Get<&BbsEntry::Speed>, Set<&BbsEntry::Speed>},
    {EntryField::PhoneNum, "BBS Number", 12, true, Get<&BbsEntry::PhoneNum>, Set<&BbsEntry::PhoneNum>},
    {EntryField::Software, "Software", 15, true, Get<&BbsEntry::Software>, Set<&BbsEntry::Software>},
    {EntryField::Location, "Location", 17, true, Get<&BbsEntry::Location>, Set<&BbsEntry::Location>},
    {EntryField::Sysop, "Sysop", 17, true, Get<&BbsEntry::Sysop>, Set<&BbsEntry::Sysop>},
    {EntryField::Description1, "First description line", 60, false, Get<&BbsEntry::Description1>,
     Set<&BbsEntry::Description1>},
    {EntryField::Description2, "Second description line", 60, false, Get<&BbsEntry::Description2>,
     Set<&BbsEntry::Description2>},
};

// The double quote and every control character, 00h-1Fh and 7Fh.
const std::string kRefused = [] {
  // Built character by character because the set includes 00h, which would end a plain literal. It
  // holds 34 characters: the quote, 32 codes below 20h, and 7Fh.
  std::string refused = "\"";
  for (int c = 0; c < 0x20; ++c) refused += static_cast<char>(c);
  refused += '\x7F';
  return refused;
}();

// What callers write between the digits of a number.
constexpr std::string_view kPhonePunctuation = " ()-.";
// Tied to the 3, 3 and 4 digit slices in PhoneFromDigits; with two hyphens they fill the 12
// characters of PhoneNum exactly.
constexpr std::size_t kPhoneDigits = 10;

// The ten digits of a number written with the usual punctuation; none when
// it holds anything else or another count of digits.
std::optional<std::string> PhoneDigits(std::string_view text) {
  // "(123)456-7890" gives "1234567890"; "+1-555-0142" stops at the plus sign, and "1-123-456-7890"
  // fails with eleven digits.
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (kPhonePunctuation.find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  if (digits.size() != kPhoneDigits) return std::nullopt;
  return digits;
}

// The refusals of an internet address, one text each.
enum class AddressFault : std::uint8_t { Empty, BadHost, BadPort, Blank };
struct AddressFaultText {
  AddressFault fault;
  std::string_view text;
};
// Each AddressFault needs a row here, since AddressFaultMessage aborts on one it cannot find.
constexpr AddressFaultText kAddressFaults[] = {
    {AddressFault::Empty, "The address must not be empty"},
    {AddressFault::BadHost, "The address must be a host name or an IP address, as bbs.example.org:2323"},
    {AddressFault::BadPort, "The port must be a number from 1 to 65535"},
    {AddressFault::Blank, "The address cannot hold blanks or control characters"},
};

std::string AddressFaultMessage(AddressFault fault) {
  for (const AddressFaultText& row : kAddressFaults)
    if (row.fault == fault) return std::string(row.text);
  std::abort();
}

// Spelled out as ranges because isalnum depends on the locale and is undefined for negative char
// values.
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A host name of dot-separated labels of letters, digits and inner hyphens,
// at most 253 characters; not all digits and dots (that is an IPv4 address
// or nothing). One dot at the end, the root, is taken.
bool IsHostName(std::string_view name) {
  // Only one dot goes, before the length is measured: "example.org.." still ends in an empty label
  // and is refused.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  bool all_numeric = true;
  std::size_t start = 0;
  // The test is <= so that a name still ending in a dot gets one more pass, where its empty last
  // label is refused. For "a.b", start runs 0, 2, 4 and the loop ends because 4 is past the size
  // of 3.
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view label = name.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsLetterOrDigit(c) && c != '-') return false;
      // A hyphen counts as non-numeric too, so "1-2" is a host name while "1.2.3" is not.
      if (!(c >= '0' && c <= '9')) all_numeric = false;
    }
    start = end + 1;
  }
  return !all_numeric;
}

}  // namespace

// host and port may be null and are written only on success; a refusal leaves them untouched.
// default_port is handed back without a range check.
std::string CheckInternetAddress(std::string_view text, std::string* host, int* port, int default_port) {
  if (text.empty()) return AddressFaultMessage(AddressFault::Empty);
  // The cast keeps bytes from 80h up from turning negative where char is signed, which would
  // report them as blanks; they go on to the later checks.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return AddressFaultMessage(AddressFault::Blank);
  std::string_view name = text;
  std::string_view port_text;
  bool bracketed = false;
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return AddressFaultMessage(AddressFault::BadHost);
    name = text.substr(1, close - 1);
    std::string_view after = text.substr(close + 1);
    if (!after.empty() && after.front() != ':') return AddressFaultMessage(AddressFault::BadHost);
    if (!after.empty()) port_text = after.substr(1);
    // A colon with nothing after it would leave port_text empty and pass as the default port, so
    // "[2001:db8::1]:" is refused here.
    if (after.size() == 1) return AddressFaultMessage(AddressFault::BadPort);
    bracketed = true;
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // More than one colon without brackets: an IPv6 address and no port.
    if (text.find(':') == colon) {
      name = text.substr(0, colon);
      port_text = text.substr(colon + 1);
      if (port_text.empty()) return AddressFaultMessage(AddressFault::BadPort);
    }
  }
  const bool ip = IsIpAddress(name);
  if (bracketed ? !(ip && name.find(':') != std::string_view::npos) : !(ip || IsHostName(name)))
    return AddressFaultMessage(AddressFault::BadHost);
  int value = default_port;
  if (!port_text.empty()) {
    value = 0;
    for (char c : port_text) {
      // Testing value before it is multiplied keeps it at 655359 or less, so a long run of digits
      // cannot overflow the int. "70000" passes the loop and is refused by the range test after
      // it.
      if (c < '0' || c > '9' || value > 65535) return AddressFaultMessage(AddressFault::BadPort);
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return AddressFaultMessage(AddressFault::BadPort);
  }
  if (host != nullptr) *host = std::string(name);
  if (port != nullptr) *port = value;
  return {};
}

std::string InternetAddressText(std::string_view host, int port, int default_port) {
  // An IPv6 address in brackets, so the port's colon stays apart from it.
  const bool bracketed = host.find(':') != std::string_view::npos;
  // CheckInternetAddress reads this text back to the same host and port only when given the same
  // default_port. With default 23, port 2323 is written out and port 23 is left off.
  std::string text;
  if (bracketed) text += '[';
  text += host;
  if (bracketed) text += ']';
  if (port != default_port) {
    text += ':';
    text += std::to_string(port);
  }
  return text;
}

const std::vector<EntryFieldRule>& EntryFieldRules() { return kRules; }

const EntryFieldRule& RuleOf(EntryField field) {
  for (const EntryFieldRule& rule : kRules)
    if (rule.field == field) return rule;
  std::abort();
}

std::string_view RefusedFieldCharacters() { return kRefused; }

bool SpeedAccepted(std::string_view speed) { return speed > "0" && speed < "99999"; }

BoundedText<12> PhoneFromDigits(std::string_view ten_digits) {
  // The caller must pass ten digits, as StoredPhone does; nothing is checked here, and substr
  // throws on text shorter than six characters.
  BoundedText<12> number = ten_digits.substr(0, 3);
  number += '-';
  number += ten_digits.substr(3, 3);
  number += '-';
  number += ten_digits.substr(6, 4);
  return number;
}

std::optional<BoundedText<12>> StoredPhone(std::string_view text) {
  std::optional<std::string> digits = PhoneDigits(text);
  if (!digits) return std::nullopt;
  return PhoneFromDigits(*digits);
}

std::string CheckEntryField(EntryField field, std::string_view text) {
  const EntryFieldRule& rule = RuleOf(field);
  const std::string label(rule.label);
  if (rule.required && text.empty()) return label + " must not be empty";
  if (text.find_first_of(kRefused) != std::string_view::npos)
    return label + " cannot hold a double quote or a control character";
  if (field == EntryField::PhoneNum) {
    // Returns before the width test, because "(123)456-7890" has 13 characters and the field holds
    // 12. Such text has to go through StoredPhone before it is stored, or the last digit is cut
    // off.
    if (!PhoneDigits(text)) return label + " must be ten digits, as (123)456-7890";
    return {};
  }
  if (text.size() > rule.width) return label + " takes at most " + std::to_string(rule.width) + " characters";
  if (field == EntryField::Speed && !SpeedAccepted(text)) return label + " must be above 0 and below 99999";
  return {};
}

std::string_view FieldValue(const BbsEntry& entry, EntryField field) { return RuleOf(field).value(entry); }

void SetFieldValue(BbsEntry& entry, EntryField field, std::string_view text) { RuleOf(field).store(entry, text); }

std::vector<std::string> ServiceProblems(const EntryObject& object, bool* internet) {
  std::vector<std::string> problems;
  bool reachable = false;
  auto services = object.is_object() ? object.find("service") : object.end();
  // A missing service key, or one that is not an array, counts as no services: no problem is
  // reported and internet becomes false.
  if (object.is_object() && services != object.end() && services->is_array()) {
    for (const EntryObject& service : *services) {
      if (!service.is_object()) {
        problems.emplace_back("A service is not an object of protocol, address and port");
        continue;
      }
      std::string protocol = TextAt(service, "protocol");
      // Lower case first, so "Modem" is skipped like "modem" and DefaultPort gets one spelling.
      for (char& c : protocol)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (protocol == "modem") continue;  // the number field's rule judges it
      // Set before the address is checked, so a service with a bad address still loosens the field
      // rules in EntryProblems and is reported for the address itself.
      reachable = true;
      if (protocol.empty()) {
        problems.emplace_back("A service has no protocol");
        continue;
      }
      const std::string label = protocol + " service: ";
      const std::string address = TextAt(service, "address");
      std::string host;
      std::string problem = CheckInternetAddress(address, &host, nullptr, DefaultPort(protocol));
      // The port is a key of its own: an address is the host alone.
      if (problem.empty() && host != address) problem = AddressFaultMessage(AddressFault::BadHost);
      if (auto port = service.find("port"); problem.empty() && port != service.end()) {
        // The type is tested first, since get would throw on a port given as text.
        const bool in_range = port->is_number_integer() && port->get<std::int64_t>() >= 1 &&
                              port->get<std::int64_t>() <= 65535;
        if (!in_range) problem = AddressFaultMessage(AddressFault::BadPort);
      }
      if (!problem.empty()) problems.push_back(label + problem);
    }
  }
  if (internet != nullptr) *internet = reachable;
  return problems;
}

std::vector<std::string> EntryProblems(const BbsEntry& entry) {
  bool internet = false;
  std::vector<std::string> service_problems;
  // Runs before the field loop, which needs internet; the messages are kept aside and added after
  // the field ones.
  if (!entry.Tail.empty()) service_problems = ServiceProblems(TailObject(entry), &internet);
  std::vector<std::string> problems;
  for (const EntryFieldRule& rule : kRules) {
    std::string_view value = rule.value(entry);
    // Other lists give an internet board's name and address, not always
    // its number, speed, software, location or sysop.
    if (internet && rule.field != EntryField::Name && value.empty()) continue;
    // For a number this is a first verdict. "+1-555-0142" is refused here, then cleared below for
    // an internet board. "1234567890" is accepted here but reported below, on any board, because
    // its stored form is "123-456-7890".
    std::string problem = CheckEntryField(rule.field, value);
    // An internet board's number is the text another list gave.
    if (internet && rule.field == EntryField::PhoneNum && !StoredPhone(value))
      problem = value.find_first_of(kRefused) == std::string_view::npos
                    ? std::string()
                    : std::string(rule.label) + " cannot hold a double quote or a control character";
    // The form stores a number in one way only.
    if (problem.empty() && rule.field == EntryField::PhoneNum && StoredPhone(value) &&
        StoredPhone(value)->view() != value)
      problem = std::string(rule.label) + " is not stored as 123-456-7890";
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  problems.insert(problems.end(), service_problems.begin(), service_problems.end());
  return problems;
}

}  // namespace app
}  // namespace vantrell
