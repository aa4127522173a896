// What every subcommand of vantrell-list shares: its options read with
// getopt_long from a table, the failure that ends it with a message, the
// list file read as the door reads it, and changes saved as the door saves.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"

namespace vantrell {
inline namespace tools_list {

// The exit statuses: all is well, the check found problems, a failure, and
// a bad command line (64, EX_USAGE, as the door and vantrell-spy).
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitUsage = 64;

// How long a change waits by default for the list's lock while another
// program holds it; the door holds it for milliseconds.
inline constexpr unsigned kDefaultWaitSeconds = 30;
// The longest --wait taken: a day.
inline constexpr unsigned kLongestWaitSeconds = 86400;

// Ends the subcommand: its message goes to standard error as one line,
// and the tool exits with status.
struct ToolFailure {
  std::string message;
  int status = kExitFailure;
};
// Thrown by ReadCommandLine for --version: the tool prints its version and
// ends well, whatever else the line says.
struct VersionRequest {};
// A ToolFailure for a bad command line.
inline ToolFailure UsageError(std::string message) { return ToolFailure{std::move(message), kExitUsage}; }

// Where a subcommand reads and writes, and how it talks to its user.
struct ToolStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// One option of a subcommand, beside the ones all have (--file, --wait,
// --help, --version).
struct OptionRow {
  const char* name;
  char short_name;  // 0: long form only
  bool takes_value;
  const char* help;
};

// A subcommand's command line once read.
struct CommandLine {
  std::string file = std::string(kBbsListFile);
  unsigned wait_seconds = kDefaultWaitSeconds;
  std::map<std::string, std::string, std::less<>> options;  // by long name; "" for a flag
  std::vector<std::string> operands;
  bool help = false;

  bool Has(std::string_view name) const { return options.contains(name); }
  std::optional<std::string> Value(std::string_view name) const;
};

// The options every subcommand has, and which may also stand before it.
const std::vector<OptionRow>& CommonOptions();
// Reads argv (argv[0] the subcommand's name) with getopt_long; a usage error
// throws UsageError. With stop_at_operand, argv[0] is the tool's and the
// reading ends at the first operand, the command: it and everything after
// it become the operands.
CommandLine ReadCommandLine(int argc, char** argv, const std::vector<OptionRow>& options,
                            bool stop_at_operand = false);
// The subcommand's help: its usage line, what it does, and its options.
std::string HelpText(std::string_view usage, std::string_view summary, const std::vector<OptionRow>& options);
// The options, one line each: short and long form, then what it does.
std::string OptionLines(const std::vector<OptionRow>& options);

// The help's lines on the exchange formats export and import take beside
// their own csv and json.
std::string ExchangeFormatLines();

// A list file's contents and how the door reads them.
struct LoadedList {
  std::string path;
  std::string contents;
  ListReading reading;  // views contents: a LoadedList is never copied

  LoadedList() = default;
  LoadedList(const LoadedList&) = delete;
  LoadedList& operator=(const LoadedList&) = delete;
};
// Reads the list file; a missing or unreadable one throws ToolFailure.
void LoadList(const std::string& path, LoadedList& list);

// Entry numbers as the door's list screen counts them, from 1; anything
// else throws ToolFailure.
int EntryNumber(std::string_view text, std::size_t count);
// The entry numbers among the operands, each once, in list order.
std::vector<int> EntryNumbers(const std::vector<std::string>& operands, std::size_t count);

// A list with lines the door reads otherwise than they show is not changed:
// every line goes through the door's reading, and what it misses would be
// lost. Throws ToolFailure naming check and repair.
void RequireSound(const std::string& path, const ListReading& reading);

// Saves a change to the list file of the command line under the door's
// lock. The change sees the file as it is by then; a file with lines the
// door reads otherwise than they show is refused (repair first), so nothing
// it says is lost. Failures throw ToolFailure.
void ChangeList(const CommandLine& line, const ToolStreams& io,
                const std::function<void(std::vector<BbsEntry>& entries)>& change);
// How a change of this command line waits for the lock: at most --wait
// seconds, saying on standard error that it waits.
ListLockWait LockWaitOf(const CommandLine& line, const ToolStreams& io);
// What a save that failed with the DOS error says; a lock that stayed held
// names the wait.
std::string SaveFailureText(const CommandLine& line, int error);

// Asks the question on standard output and reads the answer: true for y or
// yes; otherwise says that nothing was removed.
bool ConfirmRemoval(const ToolStreams& io, const std::string& question);

// A name beside the list for its backup, dated to the second, that no file
// holds yet; and the backup written whole, or ToolFailure.
std::string BackupName(const std::string& path);
void WriteBackup(const std::string& name, const std::string& contents);

// Writes a whole output file through a file beside it and a rename, or
// throws ToolFailure.
void WriteWholeOutput(const std::string& path, const std::string& text);

// An entry's fields, one per line with the form's labels, as UTF-8.
std::string DescribeEntry(const BbsEntry& entry);
// The entry's line as the file would hold it, as UTF-8 without the line end.
std::string LineAsText(const BbsEntry& entry);

}  // namespace tools_list
}  // namespace vantrell
