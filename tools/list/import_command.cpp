// import: entries from CSV or JSON, each checked as the entry form checks
// it, added to the list (or replacing it) under the door's lock. The input
// is read row by row and only until the list is full, so its size never
// decides the memory the import takes.
#include <iostream>
#include <streambuf>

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
constexpr std::size_t kProgressEvery = 100;

// The named file as a stream read from its start, a block at a time, that
// knows how far it has got.
class FileInput : public std::streambuf {
 public:
  // 0 or the DOS error number of opening it.
  int Open(const std::string& name) {
    int error = file_.Open(name, File::Mode::Read);
    if (error == 0) error = file_.Size(&size_);
    return error;
  }
  std::uint64_t size() const { return size_; }
  std::uint64_t consumed() const { return offset_ - static_cast<std::uint64_t>(egptr() - gptr()); }
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    std::size_t got = 0;
    if (int error = file_.ReadAt(offset_, buffer_, sizeof buffer_, &got)) error_ = error;
    if (got == 0) return traits_type::eof();
    offset_ += got;
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  File file_;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  int error_ = 0;
  char buffer_[64 * 1024];
};

// A count of rows on standard error while a person watches, redrawn in
// place, with the share of the file read when its size is known.
class Progress {
 public:
  explicit Progress(std::ostream& err) : err_(err), shown_(IsTerminal(2)) {}
  ~Progress() { Clear(); }
  // rows read so far, and the share of the input they took (-1: unknown).
  void Row(std::size_t rows, int percent) {
    if (!shown_ || rows < kProgressFrom || (rows % kProgressEvery != 0 && percent != 100)) return;
    err_ << "\rchecking rows: " << rows;
    if (percent >= 0) err_ << " (" << percent << "%)";
    err_ << std::flush;
    drawn_ = true;
  }
  // Takes the count away, so a line of the report stands alone.
  void Clear() {
    if (drawn_) err_ << "\r\x1b[K" << std::flush;
    drawn_ = false;
  }

 private:
  std::ostream& err_;
  bool shown_;
  bool drawn_ = false;
};

// The list as it is before the import, which the rows' room and duplicates
// are first judged against (the save judges them again under the lock);
// empty when it cannot be read, for the save to say why.
std::vector<BbsEntry> ListBefore(const std::string& path) {
  std::string contents;
  if (ReadWholeFile(path, &contents) != 0) return {};
  return ReadBbsListLines(contents, BbsTable::kMaxEntries).entries;
}

// The entries an import adds to, with the index of their duplicates.
class ImportTarget {
 public:
  ImportTarget(std::vector<BbsEntry>& entries, bool allow_duplicates)
      : entries_(entries), allow_duplicates_(allow_duplicates) {
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.Add(entries_[i], static_cast<int>(i + 1));
  }
  bool Full() const { return entries_.size() >= static_cast<std::size_t>(BbsTable::kMaxEntries); }
  // Adds the entry of the row named where; empty when it was added, else
  // why it was not.
  std::string Add(const std::string& where, const BbsEntry& entry) {
    DuplicateMatch match = index_.Find(entry);
    if (match && !allow_duplicates_)
      return "skipped " + where + ": probably the same board as entry " + std::to_string(match.number) + " \"" +
             Cp437ToUtf8Text(entries_[match.number - 1u].Name.view()) + "\" (" + MatchReason(match) + ")";
    if (Full()) return "refused " + where + ": the list is full";
    entries_.push_back(entry);
    index_.Add(entry, static_cast<int>(entries_.size()));
    return {};
  }

 private:
  std::vector<BbsEntry>& entries_;
  bool allow_duplicates_;
  DuplicateIndex index_;
};

// A count with its unit: "1 row", "3 rows", "2 entries".
std::string Counted(std::size_t count, std::string_view unit) {
  std::string text = std::to_string(count) + " ";
  if (count == 1) return text + std::string(unit);
  if (unit.ends_with('y')) return text + std::string(unit.substr(0, unit.size() - 1)) + "ies";
  return text + std::string(unit) + "s";
}

}  // namespace

int ImportCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kOptions);
  if (line.help) {
    io.out << HelpText("import --format FORMAT [--replace] [--allow-duplicates] FILE",
                       "Adds the rows of FILE (- for standard input) to the list, each checked as the door's\n"
                       "entry form checks it; refused rows and probable duplicates are listed and left out.\n"
                       "CSV needs a heading row of the column keys export writes; JSON an array of objects.\n"
                       "Rows past the list's last free slot are counted, not read. Exit status 1 when any\n"
                       "row was left out.",
                       kOptions)
           << ExchangeFormatLines();
    return kExitOk;
  }
  const std::optional<std::string> format = line.Value("format");
  if (!format || (*format != "csv" && *format != "json" && FindExchangeFormat(*format) == nullptr))
    throw UsageError("import: --format takes csv, json, " + ExchangeFormatNames());
  if (line.operands.size() != 1) throw UsageError("import: one file to import (- for standard input)");
  const std::string& name = line.operands.front();
  FileInput file;
  if (name != "-") {
    if (int error = file.Open(name))
      throw ToolFailure{"import: cannot read " + name + " (error " + std::to_string(error) + ")"};
  }
  std::istream file_stream(&file);
  std::istream& input = name == "-" ? io.in : file_stream;

  const bool replace = line.Has("replace");
  const bool allow_duplicates = line.Has("allow-duplicates");
  // What the rows would make of the list: its entries before, then each
  // row's entry that takes a slot, the row it came from beside it.
  std::vector<BbsEntry> planned = replace ? std::vector<BbsEntry>() : ListBefore(line.file);
  const std::size_t before = planned.size();
  ImportTarget plan(planned, allow_duplicates);
  std::vector<std::string> planned_rows;  // each as its messages name it
  std::size_t refused = 0, not_read = 0;
  std::string first_not_read;
  Progress progress(io.err);
  auto report = [&](const std::string& message) {
    progress.Clear();
    io.out << message << "\n";
  };
  std::size_t rows = 0;
  // The reading loop: each row checked as it comes, until the list is full.
  const ImportReading reading = *ReadRows(*format, input, [&](ImportRow& row) {
    ++rows;
    const std::string where = std::string(row.unit) + " " + std::to_string(row.number);
    if (plan.Full()) {
      if (not_read++ == 0) first_not_read = where;
      return;
    }
    RowEntry made = EntryFromRow(row);
    std::string left_out;
    if (!made.problems.empty()) {
      left_out = "refused " + where + ": ";
      for (std::size_t p = 0; p < made.problems.size(); ++p) left_out += (p == 0 ? "" : "; ") + made.problems[p];
    } else {
      left_out = plan.Add(where, made.entry);
    }
    if (left_out.empty()) {
      planned_rows.push_back(where);
    } else {
      ++refused;
      report(left_out);
    }
    const int percent = file.size() > 0 ? static_cast<int>(file.consumed() * 100 / file.size()) : -1;
    progress.Row(rows, percent);
  });
  progress.Clear();
  if (file.error() != 0)
    throw ToolFailure{"import: cannot read " + name + " (error " + std::to_string(file.error()) + ")"};
  if (!reading.error.empty()) throw ToolFailure{"import: " + name + ": " + reading.error};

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
    // The list as it is now: another program may have changed it meanwhile.
    ImportTarget target(entries, allow_duplicates);
    for (std::size_t i = 0; i < planned_rows.size(); ++i) {
      std::string left_out = target.Add(planned_rows[i], planned[before + i]);
      if (left_out.empty()) {
        ++added;
      } else {
        ++refused;
        report(left_out);
      }
    }
  });
  if (not_read > 0)
    io.out << "the list is full: " << Counted(not_read, reading.unit) << " from " << first_not_read << " on not read\n";
  io.out << "imported " << Counted(added, "entry") << " of " << Counted(rows, reading.unit);
  if (!backup.empty()) io.out << "; the old list is " << backup;
  io.out << "\n";
  return refused == 0 && not_read == 0 ? kExitOk : kExitProblems;
}

}  // namespace tools_list
}  // namespace vantrell
