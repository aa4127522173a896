#include "app/config.h"

#include <string>

#include "platform/files.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/number_value.h"
#include "lifecycle/startup.h"

namespace vantrell::inline app {

namespace {

// The value of one setting line: everything up to the first semicolon,
// blanks included. A line without a semicolon gives the whole line; the end
// of the file gives what was read so far.
Text NextValue(std::string_view contents, std::size_t* position) {
  std::size_t start = *position;
  std::size_t end = contents.find_first_of(";\n", start);
  if (end == std::string_view::npos) end = contents.size();
  std::string_view value = contents.substr(start, end - start);
  if (end < contents.size() && contents[end] == '\n' && !value.empty() && value.back() == '\r')
    value.remove_suffix(1);
  std::size_t line_end = contents.find('\n', end);
  *position = line_end == std::string_view::npos ? contents.size() : line_end + 1;
  return Text(value);
}

}  // namespace

// Board number, drop-file directory and message-base directory from the
// first three lines of VANTRELL.CFG.
void ReadConfig() {
  std::string contents;
  IoCheck(ReadWholeFile(kConfigFile, &contents));
  std::size_t position = 0;
  Text board = NextValue(contents, &position);
  Text exit_path = NextValue(contents, &position);
  Text message_base = NextValue(contents, &position);
  BoardNumber = static_cast<std::uint8_t>(ParseNumber(board.view(), 32).value & 0xFF);
  Session.ExitPath = SettingPath(exit_path.view());
  MsgBasePath = SettingPath(message_base.view()) + '/';
}

}  // namespace vantrell::app
