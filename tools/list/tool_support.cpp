/*
 * Turns argv into a CommandLine from one option table, reads the list into memory, and carries a
 * change of its entries through a rewrite of the file under the lock. Problems leave as thrown
 * ToolFailure values, with UsageError setting the usage status, and none is caught here.
 * ChangeList joins the helpers: RequireSound guards the reading, LockWaitOf bounds the wait and
 * SaveFailureText words the error. A backup takes two calls in order, BackupName for a free name
 * and then WriteBackup to fill it.
 */
#include "tools/list/tool_support.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <ostream>

#include "app/entry_rules.h"
#include "exchange/exchange_formats.h"
#include "tools/list/internet_fields.h"
#include "tools/list/verify_history.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "session/file_replacement.h"
#include "session/cp437_text.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// The options every subcommand has.
const std::vector<OptionRow> kCommonOptions = {
    {"file", 'f', true, "the list file (default VANTRELL.DAT in the current directory)"},
    {"wait", 'w', true, "seconds to wait for the list's lock while another program holds it (default 30)"},
    {"help", 'h', false, "this help"},
    {"version", 'V', false, "the tool's name and version"},
};

// A --wait value: whole seconds up to a day.
unsigned WaitSeconds(std::string_view text) {
  unsigned seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars takes no sign or leading space for an unsigned number, so "-1" and " 5" fail
  // outright. Comparing end with the end of the text refuses a tail: "10s" parses as 10 but is
  // still rejected.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || seconds > kLongestWaitSeconds)
    throw UsageError("--wait takes whole seconds from 0 to " + std::to_string(kLongestWaitSeconds) + ", not '" +
                     std::string(text) + "'");
  return seconds;
}

// What a DOS error number means, for a message.
std::string DosErrorText(int error) {
  switch (error) {
    case 2:
    case 3:
      return "not found";
    case 5:
      return "access denied";
    case 101:
      return "disk full or write error";

    default:
      return "error " + std::to_string(error);
  }
}

// The attribute letters as the list writes them.
std::string_view Letter(bool attribute) { return attribute ? "Y" : "N"; }

}  // namespace

bool ConfirmRemoval(const ToolStreams& io, const std::string& question) {
  // The prompt ends without a newline, so it has to be flushed or it might not show before getline
  // blocks.
  io.out << question << " [y/N] " << std::flush;
  std::string answer;
  // At the end of input the answer stays empty, which counts as a no.
  std::getline(io.in, answer);
  // The match is exact: "Yes", "YES" or "y " with a trailing space removes nothing.
  if (answer == "y" || answer == "Y" || answer == "yes") return true;
  io.out << "nothing removed\n";
  return false;
}

std::string BackupName(const std::string& path) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = path + "." + stamp;
  // The stamp has a resolution of one second, so a second backup within it finds the name taken.
  // The counter then starts at 2: after NAME.STAMP come NAME.STAMP-2 and NAME.STAMP-3. A directory
  // of that name blocks it as a file does.
  for (int n = 2; SizeOfFile(name) >= 0 || IsDirectory(name); ++n) name = path + "." + stamp + "-" + std::to_string(n);
  return name;
}

void WriteBackup(const std::string& name, const std::string& contents) {
  // The contents go to a file beside the backup first, so a failed write does not leave half a
  // backup under the final name.
  const std::string temporary = name + ".new";
  File file;
  int error = file.Open(temporary, File::Mode::Create);
  if (error == 0) error = CommitReplacement(file, temporary, name, contents.data(), contents.size());
  if (error != 0) {
    RemoveFile(temporary);
    // The promise that the list is unchanged holds because the caller writes the backup before it
    // lets the list be rewritten. Keep that order in any new caller.
    throw ToolFailure{"cannot write the backup " + name + " (error " + std::to_string(error) +
                      "); the list is unchanged"};
  }
}

// nullopt means the option was not given, while a flag that was given yields an empty string. The
// common options have their own fields or handling, so asking for "wait" or "file" here finds
// nothing.
std::optional<std::string> CommandLine::Value(std::string_view name) const {
  auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

const std::vector<OptionRow>& CommonOptions() { return kCommonOptions; }

CommandLine ReadCommandLine(int argc, char** argv, const std::vector<OptionRow>& options, bool stop_at_operand) {
  std::vector<OptionRow> all = kCommonOptions;
  all.insert(all.end(), options.begin(), options.end());
  // getopt_long's tables: the long options end with a zero entry; a long
  // option without a short letter answers with 256 + its index.
  std::vector<option> long_options;
  // '+' stops at the first operand (the command, before which only the
  // common options stand); ':' tells a missing value from an unknown option.
  std::string short_options = stop_at_operand ? "+:" : ":";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const OptionRow& row = all[i];
    // The common rows come first, so purge's unseen-days is row 4 and answers with 260. Starting
    // at 256 keeps these numbers clear of the option letters.
    int value = row.short_name != 0 ? row.short_name : 256 + static_cast<int>(i);
    // The null flag pointer makes getopt_long return value instead of storing it somewhere.
    long_options.push_back({row.name, row.takes_value ? required_argument : no_argument, nullptr, value});
    if (row.short_name != 0) {
      // For purge the finished string is ":f:w:hVy"; a colon after a letter says that it takes a
      // value.
      short_options += row.short_name;
      if (row.takes_value) short_options += ':';
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  CommandLine line;
  // Messages name the subcommand; before it, the tool's own name prefixes them.
  const std::string command = stop_at_operand ? "" : std::string(argv[0]) + ": ";
  // Zero, not 1, makes the GNU getopt start over completely, including a fresh look at the leading
  // '+' of the short options.
  optind = 0;  // getopt_long starts again for each command line
  // Silences getopt's own messages, since the errors are thrown below with the subcommand's name.
  opterr = 0;
  for (;;) {
    int index = -1;
    int got = getopt_long(argc, argv, short_options.c_str(), long_options.data(), &index);
    if (got == -1) break;
    if (got == '?') throw UsageError(command + "unknown option " + std::string(argv[optind - 1]));
    if (got == ':') throw UsageError(command + "option " + std::string(argv[optind - 1]) + " needs a value");
    const OptionRow* row = nullptr;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // This must stay the same formula as the one that filled long_options, or the answer would
      // lead to the wrong row.
      int value = all[i].short_name != 0 ? all[i].short_name : 256 + static_cast<int>(i);
      if (value == got) row = &all[i];
    }
    if (row == nullptr) throw UsageError(command + "unknown option");
    const std::string name = row->name;
    if (name == "help") {
      // Help is only noted and reading goes on, so a bad option after --help still throws.
      line.help = true;
    } else if (name == "version") {
      // Thrown at once: nothing to the right of --version is read.
      throw VersionRequest{};
    } else if (name == "wait") {
      line.wait_seconds = WaitSeconds(optarg);
    } else if (name == "file") {
      line.file = optarg;
    } else {
      // A flag leaves optarg null, which must not reach a std::string, so it is stored as "". An
      // option given twice keeps its last value.
      line.options[name] = row->takes_value ? optarg : "";
    }
  }
  // Without '+', getopt_long by default moves operands behind the options, so "5 --json" still
  // leaves 5 from optind on.
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[i]);
  return line;
}

std::string HelpText(std::string_view usage, std::string_view summary, const std::vector<OptionRow>& options) {
  std::string text = "usage: vantrell-list " + std::string(usage) + "\n" + std::string(summary) + "\n\noptions:\n";
  std::vector<OptionRow> all(options.begin(), options.end());
  all.insert(all.end(), kCommonOptions.begin(), kCommonOptions.end());
  return text + OptionLines(all);
}

std::string ExchangeFormatLines() {
  std::string text = "\nformats other programs read and write:\n";
  for (const ExchangeFormat& format : ExchangeFormats())
    text += "  " + std::string(format.name) + std::string(format.name.size() < 12 ? 12 - format.name.size() : 1, ' ') +
            std::string(format.summary) + "\n";
  return text;
}

std::string OptionLines(const std::vector<OptionRow>& options) {
  std::string text;
  for (const OptionRow& row : options) {
    // Four spaces take the place of "-j, " so that the long forms line up. "-j, --jobs VALUE" has
    // 16 characters and gets 8 spaces to reach column 24; a form of 24 or more gets one.
    std::string form = row.short_name != 0 ? std::string("-") + row.short_name + ", " : "    ";
    form += "--" + std::string(row.name) + (row.takes_value ? " VALUE" : "");
    text += "  " + form + std::string(form.size() < 24 ? 24 - form.size() : 1, ' ') + row.help + "\n";
  }
  return text;
}

void LoadList(const std::string& path, LoadedList& list) {
  list.path = path;
  if (int error = ReadWholeFile(path, &list.contents))
    throw ToolFailure{"cannot read " + path + ": " + DosErrorText(error)};
  // The reading is made from the member string once it is filled; changing contents afterwards
  // would invalidate the reading's views.
  list.reading = ReadBbsListLines(list.contents, BbsTable::kMaxEntries);
}

int EntryNumber(std::string_view text, std::size_t count) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Malformed text is a usage error, but a well-formed number past the end is a plain failure.
  // With 5 entries, "0" and "3x" exit with 64 and "6" exits with 2.
  if (error != std::errc() || end != text.data() + text.size() || number < 1)
    throw UsageError("'" + std::string(text) + "' is not an entry number");
  if (static_cast<std::size_t>(number) > count)
    throw ToolFailure{"there is no entry " + std::string(text) + "; the list holds " + std::to_string(count)};
  return number;
}

std::vector<int> EntryNumbers(const std::vector<std::string>& operands, std::size_t count) {
  std::vector<int> numbers;
  for (const std::string& operand : operands) numbers.push_back(EntryNumber(operand, count));
  // std::unique drops only neighbouring equals, so the sort must come first: "7 3 7" becomes 3, 7.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

void RequireSound(const std::string& path, const ListReading& reading) {
  if (!reading.Sound())
    throw ToolFailure{path + " has lines the door reads otherwise than they show; see 'vantrell-list check', "
                             "then 'vantrell-list repair'"};
}

ListLockWait LockWaitOf(const CommandLine& line, const ToolStreams& io) {
  ListLockWait wait;
  wait.seconds = line.wait_seconds;
  const std::string lock = BbsListLockPath(line.file);
  const unsigned seconds = line.wait_seconds;
  // The callback outlives this call, so the lock's path and the seconds are copied into it. The
  // streams are held by reference and must last until the wait is over.
  wait.waiting = [&io, lock, seconds] {
    io.err << "vantrell-list: waiting for the list's lock " << lock << ", held by another program (at most "
           << seconds << " s, --wait SECONDS)\n"
           << std::flush;
  };
  return wait;
}

std::string SaveFailureText(const CommandLine& line, int error) {
  if (error == kLockViolation)
    return "gave up after " + std::to_string(line.wait_seconds) + " s waiting for the lock " +
           BbsListLockPath(line.file) + "; " + line.file + " is unchanged";
  return "cannot save " + line.file + ": " + DosErrorText(error);
}

void ChangeList(const CommandLine& line, const ToolStreams& io,
                const std::function<void(std::vector<BbsEntry>& entries)>& change) {
  int error = ChangeBbsListFile(
      line.file,
      [&](const std::string&, ListReading& reading) {
        // The file may have changed since the caller loaded it, so the reading handed over here is
        // checked again before change touches the entries.
        RequireSound(line.file, reading);
        change(reading.entries);
        // The file is written even when change altered nothing; a caller that may want to leave it
        // alone has to call ChangeBbsListFile itself, as purge does.
        return ListChangeResult::Write;
      },
      LockWaitOf(line, io));
  if (error != 0) throw ToolFailure{SaveFailureText(line, error)};
}

std::string DescribeEntry(const BbsEntry& entry) {
  std::string text;
  auto row = [&text](std::string_view label, std::string_view value) {
    text += std::string(label) + ":" + std::string(label.size() < 24 ? 24 - label.size() : 1, ' ') +
            Cp437ToUtf8Text(value) + "\n";
  };
  for (const EntryFieldRule& rule : EntryFieldRules()) row(rule.label, rule.value(entry));
  row("Pay", Letter(entry.Pay));
  row("CD-ROM", Letter(entry.CdRom));
  row("Message Networks", Letter(entry.MessageNetworks));
  if (entry.Tail.empty()) return text;
  // The tail's values beside the fields; its services come with their history.
  const EntryObject object = EntryAsObject(entry);
  for (const InternetField& field : InternetFields()) {
    // A field with a protocol belongs to a service and is left out here.
    if (!field.protocol.empty()) continue;
    if (std::string value = field.value(object, field.protocol); !value.empty())
      text += std::string(field.label) + ":" + std::string(24 - field.label.size(), ' ') + Printable(value) + "\n";
  }
  return text;
}

std::string LineAsText(const BbsEntry& entry) {
  std::string line = FormatBbsLine(entry);
  // Cuts the two bytes of the line end before the conversion, so that they are not converted as
  // text.
  line.resize(line.size() - 2);
  return Cp437ToUtf8Text(line);
}

}  // namespace tools_list
}  // namespace vantrell
