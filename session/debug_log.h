// The trace file HomeDir + "DEBUG" + NodeText + ".MXD": one line per call,
// opened, appended and closed each time, so a crash loses nothing written.
#pragma once

#include <string_view>

namespace vantrell::inline session {

// " % " lines; nothing happens unless DebugOn.
void DebugLog(std::string_view message);
// " * " lines of the ExitInfo routines, into the same file.
void ExitInfoLog(std::string_view message);

}  // namespace vantrell::session
