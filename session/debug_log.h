// The trace file HomeDir + "DEBUG" + NodeText + ".MXD": one line per call,
// opened, appended and closed each time, so a crash loses nothing written.
// Beside it the error logs HomeDir + LogPrefix + NodeText + ".ERR" / ".LOG",
// which are written whatever the trace setting. A log that HomeDir does not
// take goes to the door's own directory (DoorDir) instead; one that no place
// takes is dropped, so writing a log never changes how the door ends.
#pragma once

#include <initializer_list>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace session {

// " % " lines; nothing happens unless DebugOn.
void DebugLog(std::string_view message);
// " * " lines of the ExitInfo routines, into the same file.
void ExitInfoLog(std::string_view message);

// " ! " date "  " time "   " message: the start of every error-log line.
Text ErrorLogLine(std::string_view message);
// Appends the lines and an empty line to the error log with the extension
// (".ERR", ".LOG"), beginning a new file with its two header lines. A write
// that fails leaves the file as it was (a file it created is removed), so a
// full disk leaves no empty or half-written log. 0, or the DOS error number
// of the last place tried when neither took it.
int AppendErrorLogEntry(std::string_view extension, std::initializer_list<std::string_view> lines);
// One entry in Vant01.ERR, whatever DebugOn says: for what went wrong without
// ending the door (an announcement not posted, a drop file not read). A log
// that cannot be written is skipped.
void ErrorLog(std::string_view message);

}  // namespace session
}  // namespace vantrell
