// What `verify` keeps about each internet service of an entry: the history
// in the service's `check` object of the entry's tail (its keys are listed
// in the README), the entry's `entry.autoverify` and `entry.verified` in the
// shared list schema's form, the back-off that spares boards that keep
// failing, and how a service's history reads for the sysop. Pure.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry_tail.h"
#include "probe/service_probe.h"

namespace vantrell {
inline namespace tools_list {

// The keys of a service's check object.
namespace check_keys {
inline constexpr const char* kLastChecked = "last_checked";
inline constexpr const char* kLastStatus = "last_status";
inline constexpr const char* kLastSeen = "last_seen";
inline constexpr const char* kAttempts = "attempts";
inline constexpr const char* kSuccesses = "successes";
inline constexpr const char* kFailures = "failures";
inline constexpr const char* kFailingSince = "failing_since";
inline constexpr const char* kSoftware = "software";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kGreeting = "greeting";
inline constexpr const char* kGreetingHash = "greeting_sha256";
inline constexpr const char* kAddress = "ip_address";
inline constexpr const char* kDetail = "detail";
}  // namespace check_keys

// One service that verify probes: where it stands in the object's `service`
// array and where it listens.
struct ProbedService {
  std::size_t index = 0;
  ServiceAddress address;
};
// The services of an entry's object that are probed: every one but `modem`
// with an address and a port (its own or the protocol's).
std::vector<ProbedService> ProbedServices(const EntryObject& object);
// The service element at index of an object's `service` array that has the
// address; nullptr when the array no longer holds it there or anywhere.
EntryObject* FindService(EntryObject& object, const ServiceAddress& address, std::size_t index_hint);

// A service that failed failures times in a row waits this long after its
// last check before the next: none, then an hour, six hours, a day.
long long BackOffSeconds(long long failures);
// True when a service with this check object is due at now.
bool Due(const EntryObject& check, std::time_t now);

// The check object after one probe's result at the time stamp.
void RecordProbe(EntryObject& check, const ProbeResult& result, const std::string& stamp);
// The entry's `entry.autoverify` (and `entry.verified` on success) after a
// run that probed its services: success when any was online; telling is the
// result that stands for the run (the online one, else the last).
void RecordEntryVerification(EntryObject& object, const EntryObject& service, const ProbeResult& telling,
                             const std::string& stamp);

// An ISO 8601 time in UTC as the tail keeps it ("2026-12-25T18:30:00.000Z").
std::optional<std::time_t> ParseTimeStamp(std::string_view text);

// Each probed service of an object as lines for `show`: the address, the
// last status and check, last seen or failing since, the software seen.
std::string DescribeServices(const EntryObject& object);

// Outside text (an address, a greeting line) as one line safe to print.
std::string Printable(std::string_view text);

}  // namespace tools_list
}  // namespace vantrell
