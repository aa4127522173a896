// repair: the list rewritten in the form the door writes, holding exactly
// what the door loads from it, with the old file kept beside it.
#include <ostream>

#include "platform/files.h"
#include "platform/locks.h"
#include "tools/list/commands.h"
#include "session/cp437_text.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// The repaired contents: each entry the door loads, in the door's form.
std::string RepairedContents(const ListReading& reading) {
  std::string contents;
  for (const BbsEntry& entry : reading.entries) contents += FormatBbsLine(entry);
  return contents;
}

// The difference repair makes, line by line: each line of the file either
// becomes the line of its entry or goes. A line end that changes to CR LF
// alone is not shown.
std::string Difference(const std::string& path, const ListReading& reading) {
  std::string diff;
  for (const ListLine& line : reading.lines) {
    std::string repaired;
    if (line.entry != 0) {
      repaired = FormatBbsLine(reading.entries[static_cast<std::size_t>(line.entry - 1)]);
      repaired.resize(repaired.size() - 2);
      if (repaired == line.text) continue;
    }
    diff += "@@ line " + std::to_string(line.number) + " @@\n";
    diff += '-';
    diff += Cp437ToUtf8Text(line.text);
    diff += '\n';
    if (line.entry != 0) {
      diff += '+';
      diff += Cp437ToUtf8Text(repaired);
      diff += '\n';
    }
  }
  if (diff.empty()) return diff;
  return "--- " + path + "\n+++ " + path + " (repaired)\n" + diff;
}

const std::vector<OptionRow> kOptions = {
    {"dry-run", 'n', false, "show the difference repair would make and change nothing"},
};

}  // namespace

int RepairCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kOptions);
  if (line.help) {
    io.out << HelpText("repair [--dry-run]",
                       "Rewrites the list in the door's own form, holding exactly what the door loads from it,\n"
                       "under the door's lock; the old file is kept beside it with the date in its name.",
                       kOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("repair: unexpected argument '" + line.operands.front() + "'");
  if (line.Has("dry-run")) {
    LoadedList list;
    LoadList(line.file, list);
    io.out << Difference(line.file, list.reading);
    return kExitOk;
  }

  std::string diff, backup;
  std::size_t entries = 0;
  int error = ChangeBbsListFile(line.file, [&](const std::string& contents, ListReading& reading) {
    entries = reading.entries.size();
    if (RepairedContents(reading) == contents) return ListChangeResult::Leave;
    diff = Difference(line.file, reading);
    backup = BackupName(FollowLinks(line.file));
    WriteBackup(backup, contents);
    return ListChangeResult::Write;
  }, LockWaitOf(line, io));
  if (error == kLockViolation) throw ToolFailure{SaveFailureText(line, error)};
  if (error != 0)
    throw ToolFailure{"cannot repair " + line.file + " (error " + std::to_string(error) + "); it is unchanged"};
  if (backup.empty()) {
    io.out << line.file << " is in order: " << entries << " entries, nothing to repair\n";
  } else {
    io.out << diff << "repaired " << line.file << ": " << entries << " entries; the old file is " << backup << "\n";
  }
  return kExitOk;
}

}  // namespace tools_list
}  // namespace vantrell
