// show, remove, edit and dedupe: entries by the numbers the door's list
// screen shows, changed under the door's lock only when each is still the
// entry the sysop saw.
#include <algorithm>
#include <istream>
#include <ostream>

#include "app/entry_rules.h"
#include "tools/list/commands.h"
#include "session/cp437_text.h"
#include "tools/list/duplicates.h"
#include "tools/list/internet_fields.h"
#include "tools/list/verify_history.h"
#include "tools/list/sbl_area.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// The entry as it is on disk under the lock must still be the one shown.
void RequireUnchanged(const std::vector<BbsEntry>& entries, int number, const BbsEntry& seen) {
  // Numbers count from 1, so the caller must pass at least 1; 0 would wrap to a huge index here.
  // The size test comes first because the list may have become shorter since it was read: with
  // number 5 and four entries left it throws without looking at a fifth.
  if (static_cast<std::size_t>(number) > entries.size() || entries[static_cast<std::size_t>(number - 1)] != seen)
    throw ToolFailure{"entry " + std::to_string(number) + " changed while the list was read; nothing was saved"};
}

// A one-line description: the number, the name and the phone number.
std::string EntryLine(int number, const BbsEntry& entry) {
  // Entry text is held in code page 437, so both fields are converted before they join the UTF-8
  // message. A result reads like: entry 3: Some Board (123-456-7890).
  return "entry " + std::to_string(number) + ": " + Cp437ToUtf8Text(entry.Name.view()) + " (" +
         Cp437ToUtf8Text(entry.PhoneNum.view()) + ")";
}

// Removes the numbered entries (in list order) under the lock, each checked
// against what was read.
void RemoveEntries(const CommandLine& line, const ToolStreams& io, const LoadedList& list,
                   const std::vector<int>& numbers) {
  // The callback works on the list as ChangeList hands it over, not on the copy in list, which
  // keeps its entries and numbering for the caller's messages afterwards.
  ChangeList(line, io, [&](std::vector<BbsEntry>& entries) {
    // Every number is checked before anything moves. A mismatch on the last one therefore throws
    // while the vector is still whole, and no part of the removal is done.
    for (int number : numbers) RequireUnchanged(entries, number, list.reading.entries[number - 1u]);
    // One pass over the list, however many go.
    std::vector<bool> removed(entries.size(), false);
    // Marking first keeps all the numbers valid, where erasing one by one would shift the later
    // ones. A number given twice just sets the same flag again.
    for (int number : numbers) removed[number - 1u] = true;
    // kept is the next slot to fill and never runs ahead of i. With five entries and numbers 2 and
    // 4, index 2 moves to 1 and index 4 to 2, leaving kept at 3 and the survivors in their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (removed[i]) continue;
      // The test avoids moving an entry onto itself, which happens for each one ahead of the first
      // removal.
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
    // The slots from kept on hold removed or moved-from entries, so they are cut off here.
    entries.resize(kept);
  });
}

// The edit options: one per text field, then the three attributes.
struct EditOption {
  // The option's name without its leading dashes; messages add them.
  const char* name;
  EntryField field;
};
// Both the help rows and ApplyEdits loop over this table, so a text field added here is offered
// and applied without further code.
constexpr EditOption kTextOptions[] = {
    {"name", EntryField::Name},         {"phone", EntryField::PhoneNum},
    {"speed", EntryField::Speed},       {"software", EntryField::Software},
    {"location", EntryField::Location}, {"sysop", EntryField::Sysop},
    {"desc1", EntryField::Description1}, {"desc2", EntryField::Description2},
};
struct AttributeOption {
  const char* name;
  // A pointer to the member, so one loop can set whichever attribute a row names.
  bool BbsEntry::*attribute;
};
constexpr AttributeOption kAttributeOptions[] = {
    {"pay", &BbsEntry::Pay},
    {"cdrom", &BbsEntry::CdRom},
    {"networks", &BbsEntry::MessageNetworks},
};

// Built once from the same tables ApplyEdits walks, so that an option the parser accepts is also
// one that gets applied. The rows run text fields, attributes, internet fields, then the removals,
// which take no value.
const std::vector<OptionRow> kEditOptions = [] {
  std::vector<OptionRow> options;
  for (const EditOption& option : kTextOptions) options.push_back({option.name, 0, true, "the field's new value"});
  for (const AttributeOption& option : kAttributeOptions) options.push_back({option.name, 0, true, "Y or N"});
  // data() passes on only the pointer and drops the length, so the key and the help text must be
  // null-terminated.
  for (const InternetField& field : InternetFields()) options.push_back({field.key.data(), 0, true, field.help.data()});
  // The help text knows two cases, ssh and everything else as telnet. A further protocol among the
  // removable services needs its own wording here.
  for (const RemovableService& service : RemovableServices())
    options.push_back({service.option.data(), 0, false, service.protocol == "ssh" ? "remove the SSH address"
                                                                                  : "remove the telnet address"});
  return options;
}();

// Applies the edit options to entry, each value checked as the form checks
// it; a refused one throws with the form's reason.
void ApplyEdits(const CommandLine& line, BbsEntry& entry) {
  // Options that were not given leave their field alone. A refused value throws with earlier ones
  // already applied, so the caller must pass a copy it can drop, as EditCommand does.
  for (const EditOption& option : kTextOptions) {
    std::optional<std::string> value = line.Value(option.name);
    if (!value) continue;
    // Converted before the check, so that the rules judge the bytes that will be stored rather
    // than the UTF-8 typed.
    std::optional<std::string> text = Utf8ToCp437Text(*value);
    if (!text)
      throw ToolFailure{"edit: --" + std::string(option.name) + ": " + std::string(RuleOf(option.field).label) +
                        " holds a character code page 437 has no place for"};
    if (std::string problem = CheckEntryField(option.field, *text); !problem.empty())
      throw ToolFailure{"edit: --" + std::string(option.name) + ": " + problem};
    // The phone number is stored in its normal form, not as typed. StoredPhone's result is used
    // without a test, which relies on CheckEntryField having just accepted the same text.
    if (option.field == EntryField::PhoneNum)
      entry.PhoneNum = *StoredPhone(*text);
    else
      SetFieldValue(entry, option.field, *text);
  }
  for (const AttributeOption& option : kAttributeOptions) {
    std::optional<std::string> value = line.Value(option.name);
    if (!value) continue;
    // Just the single letters count; a value such as "yes" or an empty one is refused rather than
    // read as N.
    if (*value != "Y" && *value != "y" && *value != "N" && *value != "n")
      throw ToolFailure{"edit: --" + std::string(option.name) + " takes Y or N"};
    entry.*option.attribute = *value == "Y" || *value == "y";
  }
  // The tail's values: set in the whole entry, which then gives the fields
  // and the tail again.
  bool tail_edited = false;
  // Looks for a removal or internet option first, so an edit of plain fields alone never takes the
  // entry through the object form and back.
  for (const RemovableService& service : RemovableServices()) tail_edited = tail_edited || line.Has(service.option);
  for (const InternetField& field : InternetFields()) tail_edited = tail_edited || line.Has(field.key);
  if (!tail_edited) return;
  // Made from the entry after the text and attribute edits above. Those changes are thus part of
  // the object and survive when the whole entry is replaced at the end.
  EntryObject whole = EntryAsObject(entry);
  // Removals run before new values are stored. In the other order, --no-telnet given together with
  // --telnet would take away the address just set.
  for (const RemovableService& service : RemovableServices())
    if (line.Has(service.option)) RemoveServices(whole, service.protocol);
  for (const InternetField& field : InternetFields()) {
    std::optional<std::string> value = line.Value(field.key);
    if (!value) continue;
    if (std::string problem = field.store(whole, field.protocol, *value); !problem.empty())
      throw ToolFailure{"edit: --" + std::string(field.key) + ": " + problem};
  }
  // Reached only when every value was stored without a problem, so a refused one leaves the
  // entry's tail as it was.
  entry = EntryFromObject(whole);
}

const std::vector<OptionRow> kNoOptions = {};
// The area is looked at only when publish is given too.
const std::vector<OptionRow> kRemoveOptions = {
    {"publish", 0, false, "post an SBL-Remove message for each, into --area"},
    {"area", 'a', true, "the message area: jam:PATH, jamecho:PATH or DIRECTORY:BOARD"},
};
const std::vector<OptionRow> kDedupeOptions = {
    {"yes", 'y', false, "remove them without asking"},
};

}  // namespace

// Reads the list and prints each entry asked for, with a blank line between two. As nothing is
// written, it skips the RequireSound call that the changing commands make.
int ShowCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kNoOptions);
  if (line.help) {
    io.out << HelpText("show N...", "Shows the entries with these numbers on the door's list, every field.",
                       kNoOptions);
    return kExitOk;
  }
  if (line.operands.empty()) throw UsageError("show: which entry? (vantrell-list show N)");
  LoadedList list;
  LoadList(line.file, list);
  bool first = true;
  // The numbers are resolved against the size of the list just loaded, so it has to be loaded
  // first.
  for (int number : EntryNumbers(line.operands, list.reading.entries.size())) {
    if (!first) io.out << "\n";
    first = false;
    const BbsEntry& entry = list.reading.entries[number - 1u];
    io.out << "Entry " << number << "\n" << DescribeEntry(entry) << DescribeServices(EntryAsObject(entry));
  }
  return kExitOk;
}

// Removes first and publishes afterwards, so a removal that is refused or fails throws before any
// message is posted. The exit status tells of problems when at least one message could not be
// posted.
int RemoveCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kRemoveOptions);
  if (line.help) {
    io.out << HelpText("remove N... [--publish --area AREA]",
                       "Removes the entries with these numbers on the door's list; with --publish an SBL-Remove\n"
                       "message for each local one goes to the echo area, so other systems remove it too.",
                       kRemoveOptions);
    return kExitOk;
  }
  if (line.operands.empty()) throw UsageError("remove: which entry? (vantrell-list remove N...)");
  std::optional<SblArea> area;
  // Worked out before the list is even read, so that a bad area stops the command with nothing
  // removed.
  if (line.Has("publish")) area = SblAreaOf(line, "remove --publish");
  LoadedList list;
  LoadList(line.file, list);
  const std::vector<int> numbers = EntryNumbers(line.operands, list.reading.entries.size());
  RequireSound(list.path, list.reading);
  RemoveEntries(line, io, list, numbers);
  const std::string address = area ? SystemAddressFor(line, io) : std::string();
  int status = kExitOk;
  for (int number : numbers) {
    // Taken from the copy loaded earlier, where the number still points at the removed entry; in
    // the saved list it would now belong to another one or to none.
    const BbsEntry& entry = list.reading.entries[number - 1u];
    io.out << "removed " << EntryLine(number, entry) << "\n";
    if (!area) continue;
    const std::string failed = PublishRemoval(entry, *area, address, list.path);
    if (failed.empty()) {
      io.out << "published the removal of " << TextAt(EntryAsObject(entry), "name") << "\n";
    } else {
      io.out << "removal of " << TextAt(EntryAsObject(entry), "name") << " not published: " << failed << "\n";
      // A failed message neither brings the entry back nor stops the loop; the remaining removals
      // are still reported and published.
      status = kExitProblems;
    }
  }
  return status;
}

// Edits a copy of the entry and saves it only if the whole result holds up. An entry without
// problems may not gain one, but an entry that already had some can still be edited, so that an
// old flawed entry can be improved step by step.
int EditCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kEditOptions);
  if (line.help) {
    io.out << HelpText("edit N [--name TEXT] [--phone NUMBER] ... [--pay Y|N] ... [--telnet HOST[:PORT]] ...",
                       "Changes fields of the entry with this number; each value is checked as the door's entry\n"
                       "form checks it, and a number is stored as 123-456-7890. --telnet and --ssh set the\n"
                       "board's first address of that kind (or add one), --no-telnet and --no-ssh remove them.",
                       kEditOptions);
    return kExitOk;
  }
  if (line.operands.size() != 1) throw UsageError("edit: one entry number, then the fields to change");
  if (line.options.empty()) throw UsageError("edit: nothing to change (see vantrell-list edit --help)");
  LoadedList list;
  LoadList(line.file, list);
  const int number = EntryNumber(line.operands.front(), list.reading.entries.size());
  // A reference into the loaded list, which stays unchanged to the end, so it serves as the record
  // of what the sysop saw.
  const BbsEntry& seen = list.reading.entries[number - 1u];
  BbsEntry edited = seen;
  ApplyEdits(line, edited);
  // Taking away the address a board is reached by leaves it one the form
  // would not save.
  if (std::vector<std::string> problems = EntryProblems(edited); !problems.empty() && EntryProblems(seen).empty())
    throw ToolFailure{"edit: the entry would be one the form does not save: " + problems.front()};
  RequireSound(list.path, list.reading);
  ChangeList(line, io, [&](std::vector<BbsEntry>& entries) {
    // Compares with seen, not with edited, since the list on disk still holds the entry from
    // before the edit.
    RequireUnchanged(entries, number, seen);
    entries[number - 1u] = edited;
  });
  io.out << "Entry " << number << "\n" << DescribeEntry(edited) << DescribeServices(EntryAsObject(edited));
  return kExitOk;
}

// Lists the pairs, asks unless --yes was given, then removes the later entries in one go.
// Declining is no error: the command ends with the normal status and an untouched list.
int DedupeCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kDedupeOptions);
  if (line.help) {
    io.out << HelpText("dedupe [--yes]",
                       "Shows each pair of probable duplicates (the same number's digits, or the same name once\n"
                       "case, blanks and punctuation are left out) and removes the later entry of each.",
                       kDedupeOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("dedupe: unexpected argument '" + line.operands.front() + "'");
  LoadedList list;
  LoadList(line.file, list);
  // Comes before the pairs are shown, so nobody is asked to confirm a removal that would then be
  // refused.
  RequireSound(list.path, list.reading);
  const std::vector<DuplicatePair> pairs = FindDuplicates(list.reading.entries);
  if (pairs.empty()) {
    io.out << "no probable duplicates among " << list.reading.entries.size() << " entries\n";
    return kExitOk;
  }
  // Filled in the order of the pairs, which is list order, as RemoveEntries expects.
  std::vector<int> later;
  for (const DuplicatePair& pair : pairs) {
    io.out << EntryLine(pair.later, list.reading.entries[pair.later - 1u]) << "\n  doubles "
           << EntryLine(pair.earlier.number, list.reading.entries[pair.earlier.number - 1u]) << " ("
           << MatchReason(pair.earlier) << ")\n";
    later.push_back(pair.later);
  }
  if (!line.Has("yes") &&
      !ConfirmRemoval(io, "Remove the later entry of " + std::string(pairs.size() == 1 ? "this pair" : "these pairs") +
                              " (" + std::to_string(later.size()) + ")?"))
    return kExitOk;
  // The list may change while the question waits for its answer. RemoveEntries compares each entry
  // again and gives up if one of them differs from what was shown.
  RemoveEntries(line, io, list, later);
  io.out << "removed " << later.size() << (later.size() == 1 ? " entry\n" : " entries\n");
  return kExitOk;
}

}  // namespace tools_list
}  // namespace vantrell
