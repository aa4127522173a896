#include "session/debug_log.h"

#include "platform/files.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell::inline session {

namespace {

// One line, appended and closed at once. A log that cannot be written is
// skipped: tracing must never stop the door or change its exit code.
void WriteLine(std::string_view marker, std::string_view message) {
  if (!Session.DebugOn) return;
  Text name = Session.HomeDir + "DEBUG" + Session.NodeText + ".MXD";
  Text line = Text(marker) + DateString() + "  " + LogTimeString() + "   " + message;
  std::string record = line.str() + "\r\n";
  File file;
  if (file.Open(name.view(), File::Mode::Append) != 0) return;
  file.Append(record.data(), record.size());
  file.Close();
}

}  // namespace

void DebugLog(std::string_view message) { WriteLine(" % ", message); }

void ExitInfoLog(std::string_view message) { WriteLine(" * ", message); }

}  // namespace vantrell::session
