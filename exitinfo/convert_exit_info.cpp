#include "exitinfo/convert_exit_info.h"

#include <array>
#include <optional>

#include "exitinfo/exit_info_layouts.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/file_replacement.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace exitinfo {

namespace {

constexpr std::string_view kExitInfoName = "EXITINFO.BBS";
// Written beside EXITINFO.BBS and renamed over it, so the host never finds
// the file missing or half written.
constexpr std::string_view kReplacementName = "EXITINFO.TMP";
// The backup is written whole under this name and then renamed to its own,
// so a full disk leaves no partial backup.
constexpr std::string_view kBackupTemporary = "EXITINFO.$$$";
constexpr int kReadPastEnd = 100;

// The layout this run converted to RA 2.00; the only one converted back.
std::optional<ExitInfoLayout> converted_layout;

// A file in the drop-file directory.
PathText ExitFile(std::string_view name) { return Session.ExitPath + name; }

// Logs the failure and ends the door with exit code 5.
[[noreturn]] void Fail(std::string_view message) {
  ExitInfoLog(message);
  EndDoor(5);
}

// "Error " + number + the words + the name + the suffix, as the log gives it.
PathText ErrorText(int error, std::string_view words, std::string_view name, std::string_view suffix = "") {
  return PathText("Error ") + NumToText(error) + words + name + suffix;
}

// The size of a file; 0 when it cannot be measured.
std::int64_t FileSizeOf(std::string_view name) {
  std::int64_t size = SizeOfFile(name);
  return size < 0 ? 0 : size;
}

// True when the environment variable is set and not empty.
bool EnvironmentSet(std::string_view name) {
  std::optional<std::string> value = GetEnv(name);
  return value.has_value() && !value->empty();
}

// The first record of an open file; a file shorter than one record is the
// run-time error of a read past its end.
int ReadRecord(File& file, ExitInfoRecord& record) {
  std::size_t got = 0;
  if (int error = file.ReadAt(0, record.Bytes().data(), record.Size(), &got)) return error;
  return got == record.Size() ? 0 : kReadPastEnd;
}

// The host's record from EXITINFO.BBS or its backup; a failure to open or
// read it logs the error text for the file and ends the door with exit code 5.
void ReadHostRecord(const PathText& path, File::Mode mode, ExitInfoRecord& record) {
  File file;
  if (int error = file.Open(path.view(), mode)) Fail(ErrorText(error, " Trying To Open ", path.view()));
  ExitInfoLog("Reading...");
  if (int error = ReadRecord(file, record)) {
    file.Close();
    Fail(ErrorText(error, " Trying To Read ", path.view()));
  }
  IoCheck(file.Close(), path.view());
}

// Opens the file that will replace EXITINFO.BBS; a failure logs the error
// text for EXITINFO.BBS and ends the door with exit code 5.
File CreateReplacement(std::string_view failure_words, std::string_view failure_suffix) {
  File file;
  if (int error = file.Open(ExitFile(kReplacementName).view(), File::Mode::Create))
    Fail(ErrorText(error, failure_words, ExitFile(kExitInfoName).view(), failure_suffix));
  return file;
}

// Writes the record and renames it over EXITINFO.BBS. On a failure the
// replacement is removed, EXITINFO.BBS is as it was and the door ends with
// the error's number.
void ReplaceExitInfo(File& file, const ExitInfoRecord& record) {
  IoCheck(CommitReplacement(file, ExitFile(kReplacementName).view(), ExitFile(kExitInfoName).view(),
                            record.Bytes().data(), record.Size()),
          ExitFile(kExitInfoName).view());
}

// Removes the backup when the conversion ends the door before EXITINFO.BBS
// was replaced.
struct BackupUntilConverted {
  PathText backup;
  bool converted = false;
  ~BackupUntilConverted() {
    if (!converted) RemoveFile(backup.view());
  }
};

// Saves the host's record in its backup and puts an RA 2.00 record in place.
void ConvertToRA200(const LayoutInfo& info) {
  PathText exit_info = ExitFile(kExitInfoName);
  PathText backup = ExitFile(info.backup_name);
  ExitInfoLog(Text("Opening ") + info.label + " ExitInfo.Bbs");
  ExitInfoRecord host(info.layout);
  ReadHostRecord(exit_info, File::Mode::ReadWrite, host);

  ExitInfoLog("Creating " + backup + " (BackUp)");
  PathText temporary = ExitFile(kBackupTemporary);
  File copy;
  if (int error = copy.Open(temporary.view(), File::Mode::Create))
    Fail(ErrorText(error, info.create_verb, backup.view(), "  (Temp File)"));
  IoCheck(CommitReplacement(copy, temporary.view(), backup.view(), host.Bytes().data(), host.Size()),
          backup.view());
  // From here a failure ends the door with EXITINFO.BBS as the host wrote
  // it; the backup goes with it, so nothing of the conversion is left.
  BackupUntilConverted backup_guard{backup};

  // The old file goes when the new one is renamed over it.
  ExitInfoLog("Deleting " + exit_info);
  ExitInfoLog(Text("Transfering ") + info.label + " Data to RA 2.00 Format");
  ExitInfoRecord ra200 = ToRA200(host);
  ExitInfoLog("Creating " + exit_info);
  File replacement = CreateReplacement(info.create_verb, "  (RA 2.00)");
  ReplaceExitInfo(replacement, ra200);
  backup_guard.converted = true;
  ExitInfoLog("Finished");
}

// Rebuilds the host's layout from its backup and the current RA 2.00 record.
void ConvertBack(const LayoutInfo& info) {
  PathText exit_info = ExitFile(kExitInfoName);
  PathText backup = ExitFile(info.backup_open);
  ExitInfoLog(Text("Opening ") + info.label + " " + info.backup_open);
  ExitInfoRecord foreign(info.layout);
  ReadHostRecord(backup, File::Mode::Read, foreign);

  ExitInfoLog("Opening " + exit_info);
  File file;
  if (int error = file.Open(exit_info.view(), File::Mode::Read))
    Fail(ErrorText(error, " Trying To Open ", exit_info.view(), "  (RA 2.00)"));
  ExitInfoLog("Reading");
  ExitInfoRecord ra200(ExitInfoLayout::RA200);
  IoCheck(ReadRecord(file, ra200), exit_info.view());
  IoCheck(file.Close(), exit_info.view());

  // The RA 2.00 file goes when the host's layout is renamed over it.
  ExitInfoLog("Deleting " + exit_info);
  ExitInfoLog(Text("Transfering RA 2.00 Data back to ") + info.label + " Format");
  BackFromRA200(ra200, foreign);
  ExitInfoLog("Creating " + exit_info);
  File replacement = CreateReplacement(" Trying To Open ", Text("  (") + info.label + ")");
  ExitInfoLog("Writing");
  ReplaceExitInfo(replacement, foreign);
  PathText backup_test = ExitFile(info.backup_test);
  ExitInfoLog("Deleting " + backup_test);
  // A backup that is already gone, or cannot be removed, is not reported.
  RemoveFile(backup_test.view());
  ExitInfoLog("Finished");
}

// Converts back the layout this run converted. A backup of any other layout
// is left from an earlier run; restoring it would hand the host a record in
// the wrong layout, so it stays where it is.
void ConvertAllBack() {
  for (const LayoutInfo& info : kLayouts) {
    if (!IsForeign(info.layout)) continue;
    PathText backup_test = ExitFile(info.backup_test);
    if (!FileExists(backup_test.view())) continue;
    if (converted_layout == info.layout)
      ConvertBack(info);
    else
      ExitInfoLog("Leaving " + backup_test + " alone: not converted by this run");
  }
  Session.ExitInfoConverted = false;
  converted_layout.reset();
}

}  // namespace

void DetectExitInfo(std::string_view name) {
  converted_layout.reset();
  PathText path = ExitFile(name);
  ExitInfoLog("Converting : " + path);
  if (!FileExists(path.view())) Fail(path + " Not Found!");
  std::int64_t size = FileSizeOf(path.view());
  for (const LayoutInfo& info : kLayouts) {
    if (static_cast<std::int64_t>(info.size) != size) continue;
    if (!info.environment.empty() && !EnvironmentSet(info.environment)) continue;
    ExitInfoLog(info.found_text);
    if (IsForeign(info.layout)) {
      ConvertToRA200(info);
      Session.ExitInfoConverted = true;
      converted_layout = info.layout;
    }
    if (!info.after_text.empty()) ExitInfoLog(info.after_text);
    Session.HostKind = info.host_kind;
    return;
  }
}

void ConvertExitInfo() {
  Session.ExitPath = WithSeparator(Session.ExitPath);
  ExitInfoLog("ExitInfo.BBS Conversion Routines");
  if (Session.ExitInfoConverted)
    ConvertAllBack();
  else
    DetectExitInfo("ExitInfo.BBS");
  ExitInfoLog(Session.HostKind == BbsType::RA200 ? "RA200 is true" : "RA200 is NOT true... hmmm");
}

}  // namespace exitinfo
}  // namespace vantrell
