/*
 * Keeps a probe history inside a service's JSON object, decides from it when the next probe may
 * run, and turns it into text. AddressOf reads every service element, so ProbedServices, which
 * picks what can be probed, and FindService, which locates an element again later, agree on what
 * an address is. RecordProbe writes the stamps and failure count that Due reads back, and
 * DescribeServices shows the same object. The functions hold no state of their own between calls;
 * the history lives entirely in the objects passed in.
 */
#include "tools/list/verify_history.h"

#include <cstdio>

#include "probe/greeting_text.h"

namespace vantrell {
inline namespace tools_list {

namespace {

using namespace check_keys;

// The back-off after each failure in a row; the last step repeats.
constexpr long long kBackOffSteps[] = {3600, 6 * 3600, 24 * 3600};
// Who the shared schema's `verified.by` names.
constexpr std::string_view kVerifier = "vantrell-list verify";

// A missing key, a value that is not an integer, zero and negatives all read as 0, so a damaged
// counter starts again at 1 on its next increment.
long long CountAt(const EntryObject& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_number_integer() && found->get<long long>() > 0 ? found->get<long long>()
                                                                                            : 0;
}

// Folds only ASCII A to Z, whatever the locale; other bytes pass through unchanged.
std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lowered;
}

// Only the address is compared without regard to case; the protocol must match exactly.
bool SameAddress(const ServiceAddress& a, const ServiceAddress& b) {
  return a.protocol == b.protocol && a.port == b.port && Lower(a.address) == Lower(b.address);
}

// The service element's address as ServicesOf reads it.
std::optional<ServiceAddress> AddressOf(const EntryObject& service) {
  if (!service.is_object()) return std::nullopt;
  // Wraps the single element in a one-element array so that ServicesOf applies its usual reading
  // to it. An element it yields nothing for becomes nullopt.
  std::vector<ServiceAddress> one = ServicesOf(EntryObject{{"service", EntryObject::array({service})}});
  if (one.empty()) return std::nullopt;
  return one.front();
}

}  // namespace

std::vector<ProbedService> ProbedServices(const EntryObject& object) {
  std::vector<ProbedService> found;
  auto services = object.find("service");
  if (services == object.end() || !services->is_array()) return found;
  for (std::size_t i = 0; i < services->size(); ++i) {
    std::optional<ServiceAddress> address = AddressOf((*services)[i]);
    if (!address || address->protocol == "modem" || address->protocol.empty() || address->address.empty() ||
        address->port == 0)
      continue;
    // The index is the position in the whole array, skipped elements included: a modem followed by
    // one usable service gives a single result with index 1. FindService and DescribeServices rely
    // on that.
    found.push_back({i, *address});
  }
  return found;
}

EntryObject* FindService(EntryObject& object, const ServiceAddress& address, std::size_t index_hint) {
  auto services = object.find("service");
  if (services == object.end() || !services->is_array()) return nullptr;
  // The hint is tried first, so when two elements share an address the one at the hinted position
  // wins. If the array has shifted, the scan below returns the first match instead. The pointer
  // refers into the array itself, so it must not be kept across changes to that array.
  if (index_hint < services->size()) {
    std::optional<ServiceAddress> there = AddressOf((*services)[index_hint]);
    if (there && SameAddress(*there, address)) return &(*services)[index_hint];
  }
  for (EntryObject& service : *services) {
    std::optional<ServiceAddress> there = AddressOf(service);
    if (there && SameAddress(*there, address)) return &service;
  }
  return nullptr;
}

long long BackOffSeconds(long long failures) {
  if (failures <= 0) return 0;
  // One failure gives step 0 (3600 s), two give step 1 (21600 s), three or more stay on the last
  // step (86400 s). The early return for zero keeps this subtraction from going negative before
  // the cast to an unsigned type.
  const std::size_t step = static_cast<std::size_t>(failures - 1);
  return kBackOffSteps[step < std::size(kBackOffSteps) ? step : std::size(kBackOffSteps) - 1];
}

bool Due(const EntryObject& check, std::time_t now) {
  if (!check.is_object()) return true;
  std::optional<std::time_t> last = ParseTimeStamp(TextAt(check, kLastChecked));
  // Without a readable stamp there is nothing to measure the wait from, so the service is probed.
  if (!last) return true;
  // A check stamped in the future (a clock set back) does not hold a board off.
  if (*last > now) return true;
  // After two failures and a check 5 hours ago, 18000 is below 21600 and the service is not due;
  // with no failures the wait is 0 and it is due at once.
  return now - *last >= BackOffSeconds(CountAt(check, kFailures));
}

void RecordProbe(EntryObject& check, const ProbeResult& result, const std::string& stamp) {
  if (!check.is_object()) check = EntryObject::object();
  const bool success = result.status == ProbeStatus::Online;
  check[kLastChecked] = stamp;
  check[kLastStatus] = std::string(StatusName(result.status));
  check[kAttempts] = CountAt(check, kAttempts) + 1;
  check[kSuccesses] = CountAt(check, kSuccesses) + (success ? 1 : 0);
  // A result without an address leaves the one from an earlier probe in place.
  if (!result.address.empty()) check[kAddress] = result.address;
  if (success) {
    check[kLastSeen] = stamp;
    // Ending the streak here is what makes the next failure start a new failing-since stamp.
    check[kFailures] = 0;
    check.erase(kFailingSince);
    check.erase(kDetail);
    // Software and version change as a pair: newly seen software without a version drops the old
    // version, which would otherwise be shown beside the wrong name. When no software is
    // recognised, both earlier values stay.
    if (!result.software.empty()) {
      check[kSoftware] = result.software;
      if (result.version.empty()) check.erase(kVersion);
      else check[kVersion] = result.version;
    }
    check[kGreeting] = result.lines;
    if (result.hash.empty()) check.erase(kGreetingHash);
    else check[kGreetingHash] = result.hash;
  } else {
    // Must run before the count is raised, because a count of 0 is what marks the first failure of
    // a streak. Later failures keep the original stamp, unless it is missing or empty.
    if (CountAt(check, kFailures) == 0 || TextAt(check, kFailingSince).empty()) check[kFailingSince] = stamp;
    check[kFailures] = CountAt(check, kFailures) + 1;
    if (result.detail.empty()) check.erase(kDetail);
    else check[kDetail] = result.detail;
  }
}

void RecordEntryVerification(EntryObject& object, const EntryObject& service, const ProbeResult& telling,
                             const std::string& stamp) {
  EntryObject& entry = object["entry"];
  if (!entry.is_object()) entry = EntryObject::object();
  EntryObject& autoverify = entry["autoverify"];
  if (!autoverify.is_object()) autoverify = EntryObject::object();
  const bool success = telling.status == ProbeStatus::Online;
  autoverify["attempts"] = CountAt(autoverify, "attempts") + 1;
  autoverify["successes"] = CountAt(autoverify, "successes") + (success ? 1 : 0);
  autoverify["success"] = success;
  EntryObject record = {{"on", stamp},
                        {"result", success ? (telling.lines.empty() ? std::string("connected") : telling.lines.front())
                                           : std::string(StatusName(telling.status))},
                        {"service", service},
                        {"ip_address", telling.address}};
  record["service"].erase("check");  // the history stays in its own place
  // Only the slot for this outcome is replaced, so a success leaves the previous last_failure
  // readable, and the reverse.
  autoverify[success ? "last_success" : "last_failure"] = record;
  if (success) {
    EntryObject& verified = entry["verified"];
    // The old count is taken first because the assignment below replaces the whole object.
    const long long count = verified.is_object() ? CountAt(verified, "count") : 0;
    verified = {{"on", stamp}, {"by", kVerifier}, {"count", count + 1}};
  }
}

std::optional<std::time_t> ParseTimeStamp(std::string_view text) {
  std::tm when{};
  int consumed = 0;
  // sscanf needs a terminated string, which a string_view does not promise; 40 characters are
  // ample for the fields read. Whatever follows the seconds, such as ".000Z", is not interpreted.
  const std::string copy(text.substr(0, 40));
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &when.tm_year, &when.tm_mon, &when.tm_mday, &when.tm_hour,
                  &when.tm_min, &when.tm_sec, &consumed) != 6)
    return std::nullopt;
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_hour > 23 ||
      when.tm_min > 59 || when.tm_sec > 60)
    return std::nullopt;
  // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm then takes
  // the fields as UTC, whatever the local time zone.
  when.tm_year -= 1900;
  when.tm_mon -= 1;
  return timegm(&when);
}

// Text that leaves no line gives an empty string, which DescribeServices uses to drop a row.
std::string Printable(std::string_view text) {
  std::vector<std::string> lines = GreetingLines(SafeGreetingText(text), 1, 200);
  return lines.empty() ? std::string() : lines.front();
}

std::string DescribeServices(const EntryObject& object) {
  std::string text;
  for (const ProbedService& probed : ProbedServices(object)) {
    const EntryObject& service = object.at("service").at(probed.index);
    text += "Service:                " + Printable(probed.address.protocol) + " " + Printable(probed.address.address) +
            ":" + std::to_string(probed.address.port) + "\n";
    auto found = service.find("check");
    if (found == service.end() || !found->is_object()) {
      text += "  not checked yet\n";
      continue;
    }
    const EntryObject& check = *found;
    // Labels are padded to 22 characters after the two-space indent: "Last seen:" has 10 and gets
    // 12 spaces. A label must not be longer than 22, as the subtraction is unsigned. Rows with an
    // empty value are left out.
    auto row = [&text](std::string_view label, const std::string& value) {
      if (!value.empty()) text += "  " + std::string(label) + std::string(22 - label.size(), ' ') + value + "\n";
    };
    row("Last status:", Printable(TextAt(check, kLastStatus)) + " (checked " + Printable(TextAt(check, kLastChecked)) +
                            ", " + std::to_string(CountAt(check, kSuccesses)) + " of " +
                            std::to_string(CountAt(check, kAttempts)) + " answered)");
    row("Last seen:", TextAt(check, kLastSeen).empty() ? "never" : Printable(TextAt(check, kLastSeen)));
    row("Not answering since:", Printable(TextAt(check, kFailingSince)));
    std::string software = Printable(TextAt(check, kSoftware));
    if (!software.empty() && !TextAt(check, kVersion).empty()) {
      software += ' ';
      software += Printable(TextAt(check, kVersion));
    }
    row("Software seen:", software);
    // The type checks come before get, which throws on a value that is not a string. Only the
    // first greeting line is shown.
    if (auto greeting = check.find(kGreeting); greeting != check.end() && greeting->is_array() && !greeting->empty() &&
                                                (*greeting)[0].is_string())
      row("Greeting:", Printable((*greeting)[0].get<std::string>()));
    row("Reason:", Printable(TextAt(check, kDetail)));
  }
  return text;
}

}  // namespace tools_list
}  // namespace vantrell
