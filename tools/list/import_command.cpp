// import: entries from CSV or JSON, each checked as the entry form checks
// it, added to the list (or replacing it) under the door's lock.
#include <iostream>
#include <iterator>

#include "platform/files.h"
#include "platform/terminal.h"
#include "exchange/exchange_formats.h"
#include "tools/list/commands.h"
#include "session/cp437_text.h"
#include "tools/list/duplicates.h"
#include "tools/list/import_formats.h"

namespace vantrell {
inline namespace tools_list {

namespace {

const std::vector<OptionRow> kOptions = {
    {"format", 0, true, "csv or json (the tool's own columns), or an exchange format (see --help)"},
    {"replace", 0, false, "replace the whole list (the old one is kept beside it, dated)"},
    {"allow-duplicates", 0, false, "add rows that probably double an entry too"},
};

// Imports below this many rows finish before progress would be worth showing.
constexpr std::size_t kProgressFrom = 500;

// A count of rows on standard error while a person watches, redrawn in place.
class Progress {
 public:
  Progress(std::ostream& err, std::size_t total)
      : err_(err), total_(total), shown_(total >= kProgressFrom && IsTerminal(2)) {}
  ~Progress() {
    if (shown_) err_ << "\r\x1b[K" << std::flush;
  }
  // Row done of total; drawn at every hundredth.
  void Row(std::size_t done) {
    if (!shown_ || (done % (total_ / 100 + 1) != 0 && done != total_)) return;
    err_ << "\rchecking rows: " << done << " of " << total_ << " (" << done * 100 / total_ << "%)" << std::flush;
  }

 private:
  std::ostream& err_;
  std::size_t total_;
  bool shown_;
};

// The input: the named file, or standard input for "-".
std::string ReadInput(const std::string& name, std::istream& in) {
  if (name == "-") return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string text;
  if (int error = ReadWholeFile(name, &text))
    throw ToolFailure{"import: cannot read " + name + " (error " + std::to_string(error) + ")"};
  return text;
}

// The unit for a count: "row" or "rows", "entry" or "entries".
std::string Counted(std::string_view unit, std::size_t count) {
  if (count == 1) return std::string(unit);
  if (unit.ends_with('y')) return std::string(unit.substr(0, unit.size() - 1)) + "ies";
  return std::string(unit) + "s";
}

// A row's entry that passed every check, with where it came from.
struct Candidate {
  int row;
  BbsEntry entry;
};

}  // namespace

int ImportCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kOptions);
  if (line.help) {
    io.out << HelpText("import --format FORMAT [--replace] [--allow-duplicates] FILE",
                       "Adds the rows of FILE (- for standard input) to the list, each checked as the door's\n"
                       "entry form checks it; refused rows and probable duplicates are listed and left out.\n"
                       "CSV needs a heading row of the column keys export writes; JSON an array of objects.\n"
                       "Exit status 1 when any row was left out.",
                       kOptions)
           << ExchangeFormatLines();
    return kExitOk;
  }
  std::optional<std::string> format = line.Value("format");
  const std::string formats = "csv, json, " + ExchangeFormatNames();
  if (!format || (*format != "csv" && *format != "json" && FindExchangeFormat(*format) == nullptr))
    throw UsageError("import: --format takes " + formats);
  if (line.operands.size() != 1) throw UsageError("import: one file to import (- for standard input)");
  const std::string text = ReadInput(line.operands.front(), io.in);
  const ImportedRows imported = *ReadRows(*format, text);
  if (!imported.error.empty()) throw ToolFailure{"import: " + line.operands.front() + ": " + imported.error};

  std::vector<Candidate> candidates;
  std::vector<std::string> left_out;
  {
    Progress progress(io.err, imported.rows.size());
    for (std::size_t i = 0; i < imported.rows.size(); ++i) {
      const ImportRow& row = imported.rows[i];
      RowEntry made = EntryFromRow(row);
      if (made.problems.empty()) {
        candidates.push_back({row.number, made.entry});
      } else {
        std::string message = "refused " + std::string(imported.unit) + " " + std::to_string(row.number) + ": ";
        for (std::size_t p = 0; p < made.problems.size(); ++p) message += (p == 0 ? "" : "; ") + made.problems[p];
        left_out.push_back(std::move(message));
      }
      progress.Row(i + 1);
    }
  }

  const bool replace = line.Has("replace");
  const bool allow_duplicates = line.Has("allow-duplicates");
  std::size_t added = 0;
  std::string backup;
  ChangeList(line, io, [&](std::vector<BbsEntry>& entries) {
    if (replace) {
      std::string old_contents;
      for (const BbsEntry& entry : entries) old_contents += FormatBbsLine(entry);
      backup = BackupName(FollowLinks(line.file));
      WriteBackup(backup, old_contents);
      entries.clear();
    }
    DuplicateIndex index;
    for (std::size_t i = 0; i < entries.size(); ++i) index.Add(entries[i], static_cast<int>(i + 1));
    for (const Candidate& candidate : candidates) {
      const std::string where = std::string(imported.unit) + " " + std::to_string(candidate.row);
      DuplicateMatch match = index.Find(candidate.entry);
      if (match && !allow_duplicates) {
        left_out.push_back("skipped " + where + ": probably the same board as entry " + std::to_string(match.number) +
                           " \"" + Cp437ToUtf8Text(entries[match.number - 1u].Name.view()) + "\" (" +
                           MatchReason(match) + ")");
        continue;
      }
      if (entries.size() >= static_cast<std::size_t>(BbsTable::kMaxEntries)) {
        left_out.push_back("refused " + where + ": the list is full");
        continue;
      }
      entries.push_back(candidate.entry);
      index.Add(candidate.entry, static_cast<int>(entries.size()));
      ++added;
    }
  });
  for (const std::string& message : left_out) io.out << message << "\n";
  io.out << "imported " << added << (added == 1 ? " entry" : " entries") << " of " << imported.rows.size() << " "
         << Counted(imported.unit, imported.rows.size());
  if (!backup.empty()) io.out << "; the old list is " << backup;
  io.out << "\n";
  return left_out.empty() ? kExitOk : kExitProblems;
}

}  // namespace tools_list
}  // namespace vantrell
