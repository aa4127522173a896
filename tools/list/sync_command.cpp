// sync: the SBL and SBL-Remove messages other systems sent into the echo
// area since the last run, taken into the list under the importer's rules:
// a name matched without regard to case, an update or removal only from the
// entry's creator at its address, a local entry never overwritten, the
// system's own messages passed by.
#include <nlohmann/json.hpp>

#include <ostream>

#include "app/entry_rules.h"
#include "exchange/sbl_message.h"
#include "tools/list/commands.h"
#include "tools/list/sbl_area.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// Messages read from the area at a time.
constexpr std::size_t kReadChunk = 5000;

const std::vector<OptionRow> kSyncOptions = {
    {"area", 'a', true, "the message area: jam:PATH, jamecho:PATH or DIRECTORY:BOARD"},
    {"json", 0, false, "the outcome as one JSON object"},
};

// The order is shared: the values index kOutcomeNames and the counts in SyncCommand, so a new
// outcome must be added in all three places.
enum class Outcome { Added, Updated, Removed, Refused };
constexpr std::string_view kOutcomeNames[] = {"added", "updated", "removed", "refused"};

// What became of one message.
struct Taken {
  // Filled from the message header before the list is opened; only outcome and reason change
  // afterwards.
  std::uint32_t number = 0;
  std::string name, from, address;
  Outcome outcome = Outcome::Refused;
  std::string reason;  // a refusal's
};

// A header text as UTF-8, whichever of the two the sender wrote.
std::string HeaderText(const std::string& text) { return SblBodyText(text); }

// A missing or mistyped member gives an empty object, so lookups can be chained without checks
// between them.
EntryObject ObjectAt(const EntryObject& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : EntryObject::object();
}

// A stamp of the message's sender, now.
EntryObject SenderStamp(const Taken& taken, const std::string& now) {
  EntryObject stamp = {{"on", now}, {"by", taken.from}};
  // Left out when unknown. Take later reads a missing "at" as no address to hold the sender to.
  if (!taken.address.empty()) stamp["at"] = taken.address;
  return stamp;
}

// The list being changed: its entries and their names in the shared schema.
class Importer {
 public:
  // Both arguments are kept by reference, so they must outlive the importer.
  Importer(std::vector<BbsEntry>& entries, const std::string& now) : entries_(entries), now_(now) {
    for (const BbsEntry& entry : entries_) objects_.push_back(EntryAsObject(entry));
  }

  void Take(const StoredMessage& message, Taken& taken);

 private:
  // A linear search in which the first match wins. It reads objects_, so entries taken in earlier
  // in the same run are found too.
  std::optional<std::size_t> Find(const std::string& name) const {
    for (std::size_t i = 0; i < objects_.size(); ++i)
      if (SameName(TextAt(objects_[i], "name"), name)) return i;
    return std::nullopt;
  }
  void Refuse(Taken& taken, std::string reason) {
    taken.outcome = Outcome::Refused;
    taken.reason = std::move(reason);
  }

  std::vector<BbsEntry>& entries_;
  // Runs parallel to entries_: the same index means the same entry, so each add, replacement or
  // erase must be made in both.
  std::vector<EntryObject> objects_;
  const std::string& now_;
};

// Decides one message by checking first and changing last, so a refusal leaves the list as it was.
// Messages go through in the order read, and a board added by one can be updated or removed by the
// next.
void Importer::Take(const StoredMessage& message, Taken& taken) {
  const bool removal = SblKindOf(message.to) == SblKind::Remove;
  const std::optional<std::size_t> found = Find(taken.name);
  EntryObject stamps;
  if (found) {
    const EntryObject& existing = objects_[*found];
    if (existing.value("imported", false) != true)
      return Refuse(taken, "a local entry of that name is never overwritten from the network");
    // The old stamps are carried over, so an update keeps the original "created" stamp that later
    // messages are checked against.
    stamps = ObjectAt(existing, "entry");
    const EntryObject created = ObjectAt(stamps, "created");
    // Names compare without regard to case but addresses exactly. With "created" by "Sysop" at
    // "2:5/7", a message from "SYSOP" at "2:5/7" passes and one from "2:5/8" is refused.
    if (!SameName(TextAt(created, "by"), taken.from))
      return Refuse(taken, "the entry came from " + TextAt(created, "by") + ", not from this sender");
    if (const std::string at = TextAt(created, "at"); !at.empty() && at != taken.address)
      return Refuse(taken, "the entry came from " + at + ", not from " +
                               (taken.address.empty() ? std::string("an unknown address") : taken.address));
    // Reached only after the local, creator and address checks, so a removal is held to the same
    // rules as an update. It needs no body, hence the return before decoding.
    if (removal) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*found));
      objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(*found));
      taken.outcome = Outcome::Removed;
      return;
    }
  } else {
    if (removal) return Refuse(taken, "no entry of that name to remove");
    // The first sender of a name becomes its creator, the one later updates and removals must come
    // from.
    stamps = {{"created", SenderStamp(taken, now_)}};
  }

  EntryObject entry = DecodeSblEntry(message.text, taken.name);
  // An exact comparison, unlike Find. Since the entry was looked up by the subject, a body with
  // another name could otherwise replace the wrong entry.
  if (TextAt(entry, "name") != taken.name) return Refuse(taken, "the body names another board than the subject");
  // Marks the entry as one the network may change later; without it the next message for this
  // board would be refused as touching a local entry.
  entry["imported"] = true;
  stamps["updated"] = SenderStamp(taken, now_);
  entry["entry"] = stamps;
  if (std::string problem = SblEntryProblem(entry); !problem.empty()) return Refuse(taken, problem);
  const BbsEntry made = EntryFromObject(entry);
  // Checked on the converted entry, since those are the texts that would go into the list's line.
  const std::string_view refused = RefusedFieldCharacters();
  for (const std::string_view field : {made.Name.view(), made.PhoneNum.view(), made.Software.view(), made.Speed.view(),
                                       made.Sysop.view(), made.Location.view(), made.Description1.view(),
                                       made.Description2.view()})
    if (field.find_first_of(refused) != std::string_view::npos)
      return Refuse(taken, "a field holds a double quote or a control character, which the list's line cannot");
  if (found) {
    entries_[*found] = made;
    objects_[*found] = EntryAsObject(made);
    taken.outcome = Outcome::Updated;
  } else {
    // Only an addition can meet the limit; an update replaces an entry in place and works in a
    // full list too.
    if (entries_.size() >= static_cast<std::size_t>(BbsTable::kMaxEntries)) return Refuse(taken, "the list is full");
    entries_.push_back(made);
    objects_.push_back(EntryAsObject(made));
    taken.outcome = Outcome::Added;
  }
}

// One line per message for people.
void PrintTaken(std::ostream& out, const Taken& taken) {
  out << kOutcomeNames[static_cast<int>(taken.outcome)] << " " << taken.name << " from " << taken.from;
  if (!taken.address.empty()) out << "@" << taken.address;
  out << " (message " << taken.number << ")";
  if (taken.outcome == Outcome::Refused) out << ": " << taken.reason;
  out << "\n";
}

}  // namespace

// Reads all waiting messages first, then applies them in one change of the list, then moves the
// pointer and reports.
int SyncCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kSyncOptions);
  if (line.help) {
    io.out << HelpText("sync --area AREA [--json]",
                       "Takes in the SBL and SBL-Remove messages other systems sent into the area since the\n"
                       "last sync: new boards added, updates and removals from each board's creator at its\n"
                       "address; what is refused is listed with the reason.",
                       kSyncOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("sync: unexpected argument '" + line.operands.front() + "'");
  const SblArea area = SblAreaOf(line, "sync");
  LoadedList list;
  LoadList(line.file, list);
  RequireSound(list.path, list.reading);

  const std::uint32_t pointer = ReadSblPointer(list.path, area);
  std::vector<StoredMessage> messages;
  std::vector<std::string> problems;
  std::string error;
  // Moves forward batch by batch while pointer keeps the starting value, so the two can be
  // compared at the end.
  std::uint32_t highest = pointer;
  std::size_t local = 0;
  // Each round asks for messages after highest until a batch moves it no further. From 40, a batch
  // ending at 52 leads to a read after 52, and the loop ends if that one stays at 52.
  for (;;) {
    MessageBatch batch = ReadSblMessages(area, highest, kReadChunk);
    problems.insert(problems.end(), batch.problems.begin(), batch.problems.end());
    for (StoredMessage& message : batch.messages) {
      if (message.local)
        ++local;
      else
        messages.push_back(std::move(message));
    }
    error = batch.error;
    // On an error highest stays before the failed batch, so the next sync reads that range again.
    if (batch.highest == highest || !error.empty()) break;
    highest = batch.highest;
  }

  // One entry for each message in the same order, so taken[i] always describes messages[i].
  std::vector<Taken> taken;
  for (const StoredMessage& message : messages) {
    Taken one;
    one.number = message.number;
    one.name = SblName(HeaderText(message.subject));
    one.from = HeaderText(message.from);
    one.address = message.origin_address;
    if (message.too_large) {
      // The outcome is already Refused by default, and the change below skips such messages, so
      // this reason stays.
      one.reason = "the message is too long to read";
    }
    taken.push_back(std::move(one));
  }
  // With nothing to take in the list is not opened for change, though the pointer may still move
  // past the system's own messages.
  if (!taken.empty()) {
    const std::string now = TimeStampNow();
    ChangeList(line, io, [&](std::vector<BbsEntry>& entries) {
      Importer importer(entries, now);
      for (std::size_t i = 0; i < taken.size(); ++i) {
        // Each run of the change starts from the list as it is then.
        if (messages[i].too_large) continue;
        // The change may run more than once, so what an earlier run decided is cleared first.
        taken[i].outcome = Outcome::Refused;
        taken[i].reason.clear();
        importer.Take(messages[i], taken[i]);
      }
    });
  }
  // Written after the list has changed: if that change throws, the old pointer stands and the
  // messages are read again. Refused messages are passed as well and do not come back at the next
  // sync.
  if (highest != pointer) WriteSblPointer(list.path, area, highest);

  std::size_t counts[4] = {};
  for (const Taken& one : taken) ++counts[static_cast<int>(one.outcome)];
  if (line.Has("json")) {
    // "read" includes the system's own messages, which "own" counts separately.
    nlohmann::ordered_json out = {{"area", area.written}, {"pointer", highest}, {"read", messages.size() + local},
                                  {"own", local}};
    // All four arrays are made up front, so a reader finds each key even when nothing had that
    // outcome.
    for (std::string_view name : kOutcomeNames) out[std::string(name)] = nlohmann::ordered_json::array();
    for (const Taken& one : taken) {
      nlohmann::ordered_json row = {{"message", one.number}, {"name", one.name}, {"from", one.from},
                                    {"address", one.address}};
      if (one.outcome == Outcome::Refused) row["reason"] = one.reason;
      out[std::string(kOutcomeNames[static_cast<int>(one.outcome)])].push_back(row);
    }
    out["problems"] = problems;
    if (!error.empty()) out["error"] = error;
    // Header texts come from other systems; bytes that are not valid UTF-8 are replaced here,
    // where dump would otherwise throw.
    io.out << out.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    for (const Taken& one : taken) PrintTaken(io.out, one);
    io.out << "sync " << area.written << ": " << counts[0] << " added, " << counts[1] << " updated, " << counts[2]
           << " removed, " << counts[3] << " refused; " << local << " of this system's own passed by; pointer "
           << highest << "\n";
  }
  for (const std::string& problem : problems) io.err << "vantrell-list: " << area.written << ": " << problem << "\n";
  // Thrown only after the report, so what was taken in before the read failed is still shown.
  // Refusals and problems alone leave the exit code at kExitOk.
  if (!error.empty()) throw ToolFailure{"sync: " + error};
  return kExitOk;
}

}  // namespace tools_list
}  // namespace vantrell
