// verify and purge: the internet services of the list's entries probed many
// at once, without the list's lock, and the results merged under it into the
// entries as they are on disk by then; entries whose services stopped
// answering long ago removed.
#include <ctime>
#include <istream>
#include <map>
#include <ostream>

#include "app/entry_rules.h"
#include "platform/files.h"
#include "platform/probe_network.h"
#include "platform/terminal.h"
#include "session/code_page_437.h"
#include "tools/list/commands.h"
#include "tools/list/verify_history.h"

namespace vantrell {
inline namespace tools_list {

namespace {

const std::vector<OptionRow> kVerifyOptions = {
    {"jobs", 'j', true, "probes at once (default 32, at most 512)"},
    {"timeout", 't', true, "seconds for the whole probe of one service (default 10, at most 300)"},
    {"all", 'a', false, "also probe services still waiting out the back-off after failures"},
    {"json", 0, false, "the results as JSON"},
};
const std::vector<OptionRow> kPurgeOptions = {
    {"unseen-days", 0, true, "remove entries none of whose services answered for this many days"},
    {"yes", 'y', false, "remove them without asking"},
};

// The option help above states both limits in words, so a change here needs the same change there.
constexpr int kMostJobs = 512;
constexpr int kMostTimeoutSeconds = 300;
// Lookup threads: enough that a slow name server holds up only its names.
constexpr int kLookupThreads = 8;

// A whole number in [low, high] for the option, or a usage error.
int NumberOption(const CommandLine& line, const char* name, int fallback, int low, int high) {
  std::optional<std::string> text = line.Value(name);
  // The fallback is returned without a range check.
  if (!text) return fallback;
  int value = 0;
  std::size_t used = 0;
  try {
    // stoi skips leading spaces and stops at the first character that does not fit, so used tells
    // how much was taken. For "5x" it is 1 of 2 characters, and the value is refused.
    value = std::stoi(*text, &used);
  } catch (...) {
    // Text without digits and a number too large for int both throw, and both end in the same
    // range message.
    used = 0;
  }
  if (used == 0 || used != text->size() || value < low || value > high)
    throw UsageError(std::string("--") + name + " takes a whole number from " +
                     std::to_string(low) + " to " + std::to_string(high));
  return value;
}

// One service verify probes, and the entry it belongs to as it was read.
struct Planned {
  std::size_t entry = 0;  // from 0, in the list as read
  ProbedService service;
  std::size_t target = 0;  // the probe that stands for it (boards listed twice are probed once)
};

// A service left out, and why.
struct Skipped {
  std::size_t entry;
  ServiceAddress address;
  std::string reason;
};

// The services to probe of the chosen entries, and those left out.
struct Plan {
  // Each service points into targets through its target index. The results and the time stamps of
  // a run are parallel to targets, not to services.
  std::vector<Planned> services;
  std::vector<ProbeTarget> targets;
  std::vector<Skipped> skipped;
  std::size_t not_due = 0;
};

Plan MakePlan(const std::vector<BbsEntry>& entries, const std::vector<std::size_t>& chosen, bool all,
              std::time_t now) {
  Plan plan;
  // Maps a target's key to its place in plan.targets.
  std::map<std::string, std::size_t> target_of;
  for (std::size_t index : chosen) {
    const EntryObject object = EntryAsObject(entries[index]);
    for (const ProbedService& service : ProbedServices(object)) {
      std::string host;
      int port = 0;
      // The address is checked before the back-off, so a bad one is reported as skipped even when
      // its service would not be due.
      if (std::string problem = CheckInternetAddress(service.address.address, &host, &port, service.address.port);
          !problem.empty()) {
        plan.skipped.push_back({index, service.address, problem});
        continue;
      }
      const EntryObject& element = object.at("service").at(service.index);
      // A service without any history passes an empty object to Due; --all does not ask Due at
      // all.
      if (!all && !Due(element.value("check", EntryObject()), now)) {
        ++plan.not_due;
        continue;
      }
      ProbeTarget target{service.address.protocol, host, service.address.port};
      // The newlines keep the parts from running together, so different splits of the same
      // characters cannot give one key.
      std::string key = target.protocol + "\n" + target.host + "\n" + std::to_string(target.port);
      // Host names do not depend on case, so "BBS" and "bbs" must share a probe. Only the key is
      // folded; the target keeps the spelling it was first seen with.
      for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      // The size before the push is the index the new target will get, so this has to precede
      // push_back. A first and a second host get 0 and 1; the first one seen again gets 0 back and
      // adds nothing.
      auto [found, added] = target_of.try_emplace(key, plan.targets.size());
      if (added) plan.targets.push_back(target);
      plan.services.push_back({index, service, found->second});
    }
  }
  return plan;
}

// Probes done of the whole on standard error while a person watches.
class ProbeProgress {
 public:
  // Descriptor 2 is standard error. When it is redirected, or when there is nothing to probe, no
  // progress is written.
  ProbeProgress(std::ostream& err, std::size_t total) : err_(err), total_(total), shown_(total > 0 && IsTerminal(2)) {}
  ~ProbeProgress() {
    // Returns to the start of the line and clears it, so that the next output does not begin
    // behind the progress text.
    if (shown_) err_ << "\r\x1b[K" << std::flush;
  }
  void Done(bool online) {
    ++done_;
    online_ += online ? 1 : 0;
    // Each call overwrites the same line. The counts only grow and the total is fixed, so a new
    // text is never shorter than the one it covers.
    if (shown_)
      err_ << "\rprobing: " << done_ << " of " << total_ << " services, " << online_ << " online" << std::flush;
  }

 private:
  std::ostream& err_;
  std::size_t total_, done_ = 0, online_ = 0;
  bool shown_;
};

// The entry on disk now that the planned one became: at the same place with
// the same name, else the first with its name, holding the service; nullopt
// when none holds it any more.
std::optional<std::size_t> EntryOnDisk(const std::vector<BbsEntry>& entries, std::size_t was, const BbsEntry& seen,
                                       const ServiceAddress& address) {
  auto holds = [&](std::size_t i) {
    // Comparing the name first avoids building an object for entries that cannot match.
    if (entries[i].Name != seen.Name) return false;
    EntryObject object = EntryAsObject(entries[i]);
    return FindService(object, address, 0) != nullptr;
  };
  // The old place is tried first so that two entries with one name keep their own results: if they
  // stand at 3 and 7 and was is 7, a search from the front would pick 3.
  if (was < entries.size() && holds(was)) return was;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (holds(i)) return i;
  return std::nullopt;
}

// Merges the results into the entries as they are now; how many entries
// took them.
std::size_t MergeResults(std::vector<BbsEntry>& entries, const std::vector<BbsEntry>& seen, const Plan& plan,
                         const std::vector<ProbeResult>& results, const std::vector<std::string>& stamps) {
  // Grouping by entry lets all services of an entry be recorded in one object, which is turned
  // back into a tail once. The pointers refer into plan.services, which must not change meanwhile.
  std::map<std::size_t, std::vector<const Planned*>> by_entry;
  for (const Planned& planned : plan.services) by_entry[planned.entry].push_back(&planned);
  std::size_t merged = 0;
  for (const auto& [was, services] : by_entry) {
    std::optional<std::size_t> now = EntryOnDisk(entries, was, seen[was], services.front()->service.address);
    // The entry was removed or renamed, or lost this service, during the probing; its results are
    // dropped.
    if (!now) continue;
    EntryObject object = EntryAsObject(entries[*now]);
    const Planned* telling = nullptr;
    EntryObject telling_service;
    for (const Planned* planned : services) {
      EntryObject* service = FindService(object, planned->service.address, planned->service.index);
      // A service gone from the entry loses its result, but the others are still recorded.
      if (service == nullptr) continue;
      const ProbeResult& result = results[planned->target];
      // Writes into object itself through the pointer; operator[] adds an empty "check" to a
      // service that had none.
      RecordProbe((*service)["check"], result, stamps[planned->target]);
      // Picks the service that speaks for the whole entry: the first one online, or the last one
      // recorded if none is. Silent, Online, Refused picks Online; Silent, Refused picks Refused.
      if (telling == nullptr || results[telling->target].status != ProbeStatus::Online) {
        telling = planned;
        // Copied after RecordProbe, so it already holds the new check.
        telling_service = *service;
      }
    }
    if (telling == nullptr) continue;
    RecordEntryVerification(object, telling_service, results[telling->target], stamps[telling->target]);
    // Only the tail changes: the nine fields stay exactly as they are on disk.
    entries[*now].Tail = EntryFromObject(object).Tail;
    ++merged;
  }
  return merged;
}

std::string ServiceText(const ServiceAddress& address) {
  return Printable(address.protocol) + " " + Printable(address.address) + ":" + std::to_string(address.port);
}

std::string Padded(std::string text, std::size_t width) {
  std::size_t characters = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx), so characters are counted and not bytes. "Zoë" has
  // four bytes but counts 3 and gets two spaces for a width of 5, then the separating one. Longer
  // text is not cut.
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (characters < width) text += std::string(width - characters, ' ');
  return text + " ";
}

std::string SoftwareText(const ProbeResult& result) {
  // Only a service that answered can be "unknown"; for the others the column stays empty.
  if (result.software.empty()) return result.status == ProbeStatus::Online ? "unknown" : "";
  return result.version.empty() ? result.software : result.software + " " + result.version;
}

// The statuses in the order the summary gives them.
constexpr ProbeStatus kStatuses[] = {ProbeStatus::Online,   ProbeStatus::Silent,     ProbeStatus::Refused,
                                     ProbeStatus::TimedOut, ProbeStatus::NoSuchHost, ProbeStatus::Unreachable};

void PrintTable(std::ostream& out, const std::vector<BbsEntry>& entries, const Plan& plan,
                const std::vector<ProbeResult>& results, std::size_t merged) {
  out << Padded("entry", 5) << Padded("name", 20) << Padded("service", 36) << Padded("status", 12) << "software\n";
  std::map<ProbeStatus, int> by_status;
  std::map<std::string, int> by_software;
  for (const Planned& planned : plan.services) {
    const ProbeResult& result = results[planned.target];
    // Counted for each service, not each probe: a board listed twice gives two rows and two counts
    // from one shared result.
    ++by_status[result.status];
    if (result.status == ProbeStatus::Online) ++by_software[result.software.empty() ? "unknown" : result.software];
    out << Padded(std::to_string(planned.entry + 1), 5) << Padded(Cp437ToUtf8Text(entries[planned.entry].Name.view()), 20)
        << Padded(ServiceText(planned.service.address), 36) << Padded(std::string(StatusName(result.status)), 12)
        << SoftwareText(result) << "\n";
  }
  for (const Skipped& skipped : plan.skipped)
    out << Padded(std::to_string(skipped.entry + 1), 5) << Padded(Cp437ToUtf8Text(entries[skipped.entry].Name.view()), 20)
        << Padded(ServiceText(skipped.address), 36) << "not probed: " << skipped.reason << "\n";
  out << "\nprobed " << plan.services.size() << " services:";
  const char* separator = " ";
  for (ProbeStatus status : kStatuses) {
    // Looking up a status that did not occur inserts a zero, so the summary names all of kStatuses
    // every time.
    out << separator << by_status[status] << " " << StatusName(status);
    separator = ", ";
  }
  out << "\n";
  if (!by_software.empty()) {
    out << "online by software:";
    separator = " ";
    for (const auto& [software, count] : by_software) {
      out << separator << software << " " << count;
      separator = ", ";
    }
    out << "\n";
  }
  if (plan.not_due > 0)
    out << plan.not_due << " services failed lately and wait out their back-off (--all probes them)\n";
  out << "results saved in " << merged << " entries\n";
}

void PrintJson(std::ostream& out, const std::vector<BbsEntry>& entries, const Plan& plan,
               const std::vector<ProbeResult>& results, const std::vector<std::string>& stamps, std::size_t merged) {
  // Starting with explicit arrays makes an empty list print as [] and not as null.
  EntryObject report = {{"results", EntryObject::array()}, {"skipped", EntryObject::array()}};
  EntryObject counts = EntryObject::object();
  // Each status gets its key in advance, so the summary has the same keys whatever the outcome.
  for (ProbeStatus status : kStatuses) counts[std::string(StatusName(status))] = 0;
  for (const Planned& planned : plan.services) {
    const ProbeResult& result = results[planned.target];
    const std::string status(StatusName(result.status));
    counts[status] = counts[status].get<int>() + 1;
    EntryObject row = {{"entry", planned.entry + 1},
                       {"name", Cp437ToUtf8Text(entries[planned.entry].Name.view())},
                       {"protocol", Printable(planned.service.address.protocol)},
                       {"address", Printable(planned.service.address.address)},
                       {"port", planned.service.address.port},
                       {"status", status},
                       {"checked", stamps[planned.target]},
                       {"ip_address", result.address},
                       {"software", result.software},
                       {"version", result.version},
                       {"greeting", result.lines},
                       {"greeting_sha256", result.hash},
                       {"bytes", result.bytes},
                       {"cut_off", result.cut_off},
                       {"elapsed_ms", result.elapsed_ms},
                       {"detail", Printable(result.detail)}};
    report["results"].push_back(row);
  }
  for (const Skipped& skipped : plan.skipped)
    report["skipped"].push_back({{"entry", skipped.entry + 1},
                                 {"protocol", Printable(skipped.address.protocol)},
                                 {"address", Printable(skipped.address.address)},
                                 {"reason", skipped.reason}});
  report["summary"] = counts;
  report["not_due"] = plan.not_due;
  report["saved_entries"] = merged;
  // The strict handler would throw on a string that is not valid UTF-8, and by now the results are
  // already saved. With replace, such bytes become replacement characters.
  out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// The days since a time stamp at now; nullopt when it is not one.
std::optional<double> DaysSince(const std::string& stamp, std::time_t now) {
  std::optional<std::time_t> when = ParseTimeStamp(stamp);
  if (!when) return std::nullopt;
  // Fractions count: 36 hours give 1.5. A stamp later than now gives a negative number, which
  // UnseenFor treats as recent, so the entry stays.
  return static_cast<double>(now - *when) / 86400.0;
}

// True when every probed service of the entry has failed for days without
// a success; an entry with only a phone number, or with a service never
// checked, never is.
bool UnseenFor(const BbsEntry& entry, int days, std::time_t now) {
  const EntryObject object = EntryAsObject(entry);
  const std::vector<ProbedService> services = ProbedServices(object);
  // Without this check an entry with no services would pass the loop untouched and count as
  // unseen.
  if (services.empty()) return false;
  for (const ProbedService& service : services) {
    const EntryObject check = object.at("service").at(service.index).value("check", EntryObject());
    if (!check.is_object()) return false;
    std::optional<double> failing = DaysSince(TextAt(check, check_keys::kFailingSince), now);
    // No stamp for the start of the failures means the service is not known to be failing, and one
    // such service keeps the entry. With 30 days, 29.9 keeps it and 30.0 goes on to the next test.
    if (!failing || *failing < days) return false;
    // A missing last-seen stamp is no obstacle: a service that never answered is judged by its
    // failures alone.
    if (std::optional<double> seen = DaysSince(TextAt(check, check_keys::kLastSeen), now); seen && *seen < days)
      return false;
  }
  return true;
}

}  // namespace

int VerifyCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kVerifyOptions);
  if (line.help) {
    io.out << HelpText("verify [N...] [--jobs N] [--timeout SECONDS] [--all] [--json]",
                       "Probes the internet services of every entry (or of the entries with these numbers) and\n"
                       "keeps each service's history in its entry: last checked, last seen, attempts and\n"
                       "successes, the last status and the software seen. A service that keeps failing waits\n"
                       "an hour, then six, then a day before its next probe. The list is not locked while\n"
                       "probing; the results are merged into the entries as they are on disk at the end.",
                       kVerifyOptions);
    return kExitOk;
  }
  ProbeSettings settings;
  settings.jobs = NumberOption(line, "jobs", settings.jobs, 1, kMostJobs);
  // The setting is in milliseconds and the option in seconds, so the default is divided going in
  // and the answer multiplied coming out.
  settings.timeout_ms =
      static_cast<unsigned>(NumberOption(line, "timeout", static_cast<int>(settings.timeout_ms / 1000), 1,
                                         kMostTimeoutSeconds)) * 1000u;
  // A short time-out leaves a short quiet time too, so a greeting still ends before it.
  settings.quiet_ms = std::min(settings.quiet_ms, settings.timeout_ms / 3);
  settings.nudge_ms = std::min(settings.nudge_ms, settings.timeout_ms / 3);

  LoadedList list;
  LoadList(line.file, list);
  // The list as it was before the probing. The plan's entry indexes refer to this copy, and
  // MergeResults compares its names with those on disk later.
  const std::vector<BbsEntry> seen = list.reading.entries;
  std::vector<std::size_t> chosen;
  if (line.operands.empty()) {
    for (std::size_t i = 0; i < seen.size(); ++i) chosen.push_back(i);
  } else {
    // Entry numbers count from 1 and the plan's indexes from 0.
    for (int number : EntryNumbers(line.operands, seen.size())) chosen.push_back(static_cast<std::size_t>(number - 1));
  }
  // Refuses before any probing; otherwise the run would be spent and then ChangeList would refuse
  // to save it.
  RequireSound(list.path, list.reading);

  const Plan plan = MakePlan(seen, chosen, line.Has("all"), std::time(nullptr));
  // Sized in advance, so the callback can fill the slots in whatever order the probes finish.
  std::vector<std::string> stamps(plan.targets.size());
  std::vector<ProbeResult> results;
  {
    // Declared before the network, so it is destroyed after it, and its line is cleared when the
    // block ends, before anything is printed to standard output.
    ProbeProgress progress(io.err, plan.targets.size());
    std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(kLookupThreads);
    results = ProbeServices(plan.targets, settings, *network, [&](std::size_t target, const ProbeResult& result) {
      // Stamped as each probe is reported, so a long run does not give every service the time of
      // its end.
      stamps[target] = TimeStampNow();
      progress.Done(result.status == ProbeStatus::Online);
    });
  }
  std::size_t merged = 0;
  // With nothing probed, the lock is not taken and the file is not rewritten.
  if (!plan.services.empty())
    ChangeList(line, io, [&](std::vector<BbsEntry>& entries) { merged = MergeResults(entries, seen, plan, results, stamps); });
  // Printed after the save, because both forms report how many entries took the results.
  if (line.Has("json")) PrintJson(io.out, seen, plan, results, stamps, merged);
  else PrintTable(io.out, seen, plan, results, merged);
  // Services that did not answer are a normal result and do not change the exit status.
  return kExitOk;
}

int PurgeCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kPurgeOptions);
  if (line.help) {
    io.out << HelpText("purge --unseen-days N [--yes]",
                       "Removes the entries whose internet services have all failed every probe of `verify` for\n"
                       "N days or more; lists them first and asks, and keeps the old list beside it, dated.\n"
                       "An entry with only a phone number, or with a service never probed, is never removed.",
                       kPurgeOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("purge: unexpected argument '" + line.operands.front() + "'");
  if (!line.Has("unseen-days")) throw UsageError("purge: how many days? (vantrell-list purge --unseen-days N)");
  // The check above guarantees the option is present, so the fallback of 0, outside the range, is
  // not used.
  const int days = NumberOption(line, "unseen-days", 0, 1, 36500);
  LoadedList list;
  LoadList(line.file, list);
  RequireSound(list.path, list.reading);
  // One moment for the whole run, so that all entries are measured against the same time.
  const std::time_t now = std::time(nullptr);
  // Indexes into list.reading.entries, which stays unmodified to the end because the removal
  // compares against it.
  std::vector<std::size_t> unseen;
  for (std::size_t i = 0; i < list.reading.entries.size(); ++i)
    if (UnseenFor(list.reading.entries[i], days, now)) unseen.push_back(i);
  if (unseen.empty()) {
    io.out << "no entry has gone unseen for " << days << " days\n";
    return kExitOk;
  }
  for (std::size_t i : unseen) {
    const BbsEntry& entry = list.reading.entries[i];
    const EntryObject object = EntryAsObject(entry);
    io.out << "entry " << i + 1 << ": " << Cp437ToUtf8Text(entry.Name.view()) << "\n" << DescribeServices(object);
  }
  // With --yes the question is not asked at all. A no ends with kExitOk and leaves the file
  // unopened for change.
  if (!line.Has("yes") &&
      !ConfirmRemoval(io, "Remove " + std::string(unseen.size() == 1 ? "this entry" : "these entries") + " (" +
                              std::to_string(unseen.size()) + ")?"))
    return kExitOk;
  std::string backup;
  std::size_t removed = 0;
  // Calls ChangeBbsListFile directly, because it needs the raw contents for the backup and must be
  // able to leave the file alone.
  int error = ChangeBbsListFile(line.file, [&](const std::string& contents, ListReading& reading) {
    RequireSound(line.file, reading);
    // Each listed entry goes only as it was listed: one changed meanwhile
    // (a verify that saw it answer) stays.
    std::vector<BbsEntry> kept;
    // Lets each listed entry account for one removal. If two identical entries were listed and the
    // file now holds three, two go and the third stays.
    std::vector<bool> gone(list.reading.entries.size(), false);
    for (BbsEntry& entry : reading.entries) {
      bool drop = false;
      for (std::size_t i : unseen)
        if (!gone[i] && entry == list.reading.entries[i]) {
          gone[i] = drop = true;
          break;
        }
      if (drop) ++removed;
      else kept.push_back(std::move(entry));
    }
    // Decided before the backup, so a run that removes nothing leaves no backup behind. The
    // entries have been moved into kept by now, so the reading must not be written in this state.
    if (removed == 0) return ListChangeResult::Leave;
    // When the list is reached through a link, the backup is placed beside the file it leads to.
    backup = BackupName(FollowLinks(line.file));
    // Saves the bytes as they are under the lock, not those loaded before the question. A failure
    // throws from here, before Write is returned, so no list is replaced without its backup.
    WriteBackup(backup, contents);
    reading.entries = std::move(kept);
    return ListChangeResult::Write;
  }, LockWaitOf(line, io));
  if (error != 0) throw ToolFailure{SaveFailureText(line, error)};
  if (removed == 0) {
    io.out << "the entries changed meanwhile; nothing removed\n";
    return kExitOk;
  }
  io.out << "removed " << removed << (removed == 1 ? " entry" : " entries") << "; the old list is " << backup << "\n";
  // With 3 listed and 2 removed, this reports 1.
  if (removed < unseen.size()) io.out << unseen.size() - removed << " changed meanwhile and stay\n";
  return kExitOk;
}

}  // namespace tools_list
}  // namespace vantrell
