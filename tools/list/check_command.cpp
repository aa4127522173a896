// check: every line the door reads otherwise than it shows, every entry the
// form would not have saved, and the probable duplicates, by line number.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/entry_rules.h"
#include "tools/list/commands.h"
#include "session/cp437_text.h"
#include "tools/list/duplicates.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// What kind of problem a finding is; the name is the one --json gives.
enum class FindingKind { Format, Value, Duplicate };
constexpr std::string_view kKindNames[] = {"format", "value", "duplicate"};

// One problem of the list, at a line of the file.
struct Finding {
  FindingKind kind;
  int line;
  int entry;  // 0 for a line the door loads nothing from
  std::string message;  // UTF-8
  int duplicate_of = 0;
};

// The file's line of each entry, by entry number.
std::vector<int> EntryLines(const ListReading& reading) {
  std::vector<int> lines(reading.entries.size() + 1, 0);
  for (const ListLine& line : reading.lines)
    if (line.entry != 0) lines[static_cast<std::size_t>(line.entry)] = line.number;
  return lines;
}

// Everything check reports, in the order of the file's lines.
std::vector<Finding> FindProblems(const ListReading& reading) {
  std::vector<Finding> found;
  for (const ListLine& line : reading.lines) {
    for (const std::string& fault : line.faults)
      found.push_back({FindingKind::Format, line.number, line.entry, Cp437ToUtf8Text(fault)});
    // A misread line's values are the misreading's; repair, then check them.
    if (line.entry == 0 || !line.faults.empty()) continue;
    for (const std::string& problem : EntryProblems(reading.entries[static_cast<std::size_t>(line.entry - 1)]))
      found.push_back({FindingKind::Value, line.number, line.entry, problem});
  }
  const std::vector<int> lines = EntryLines(reading);
  for (const DuplicatePair& pair : FindDuplicates(reading.entries)) {
    const BbsEntry& earlier = reading.entries[static_cast<std::size_t>(pair.earlier.number - 1)];
    found.push_back({FindingKind::Duplicate, lines[static_cast<std::size_t>(pair.later)], pair.later,
                     "probably the same board as entry " + std::to_string(pair.earlier.number) + " \"" +
                         Cp437ToUtf8Text(earlier.Name.view()) + "\" (" + MatchReason(pair.earlier) + ")",
                     pair.earlier.number});
  }
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return found;
}

// The report for people: file:line: entry N: message, and under a line the
// door misreads, the line as the door reads it.
void WriteText(std::ostream& out, const LoadedList& list, const std::vector<Finding>& found) {
  bool misread = false;  // the current line holds a format finding
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Finding& finding = found[i];
    if (i > 0 && found[i - 1].line != finding.line) misread = false;
    out << list.path << ":" << finding.line << ": ";
    if (finding.entry != 0) out << "entry " << finding.entry << ": ";
    out << finding.message << "\n";
    // The findings are in line order: a line's are side by side.
    misread = misread || finding.kind == FindingKind::Format;
    const bool last_of_line = i + 1 == found.size() || found[i + 1].line != finding.line;
    if (last_of_line && misread && finding.entry != 0)
      out << "    the door reads: " << LineAsText(list.reading.entries[static_cast<std::size_t>(finding.entry - 1)])
          << "\n";
  }
  out << list.reading.entries.size() << " entries, " << found.size() << (found.size() == 1 ? " problem" : " problems")
      << "\n";
}

// The report for scripts: one object with every finding.
void WriteJson(std::ostream& out, const LoadedList& list, const std::vector<Finding>& found) {
  nlohmann::ordered_json problems = nlohmann::ordered_json::array();
  for (const Finding& finding : found) {
    nlohmann::ordered_json item = {{"line", finding.line},
                                   {"entry", finding.entry},
                                   {"kind", kKindNames[static_cast<std::size_t>(finding.kind)]},
                                   {"message", finding.message}};
    if (finding.duplicate_of != 0) item["duplicate_of"] = finding.duplicate_of;
    problems.push_back(std::move(item));
  }
  nlohmann::ordered_json report = {{"file", list.path},
                                   {"entries", list.reading.entries.size()},
                                   {"problems", std::move(problems)}};
  // A file name that is not UTF-8 must not stop the report.
  out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

const std::vector<OptionRow> kOptions = {
    {"json", 0, false, "the report as JSON, for scripts"},
};

}  // namespace

int CheckCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kOptions);
  if (line.help) {
    io.out << HelpText("check [--json]",
                       "Reports, with line numbers, every line the door reads otherwise than it shows, entries\n"
                       "the entry form would refuse, entries past the door's limit, and probable duplicates.\n"
                       "Exit status 1 when it found any.",
                       kOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("check: unexpected argument '" + line.operands.front() + "'");
  LoadedList list;
  LoadList(line.file, list);
  const std::vector<Finding> found = FindProblems(list.reading);
  if (line.Has("json"))
    WriteJson(io.out, list, found);
  else
    WriteText(io.out, list, found);
  return found.empty() ? kExitOk : kExitProblems;
}

}  // namespace tools_list
}  // namespace vantrell
