#include "app/config.h"

#include <string>

#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/number_value.h"
#include "session/text_helpers.h"
#include "lifecycle/startup.h"

namespace vantrell {
inline namespace app {

namespace {

// The value of one setting line: everything up to the first semicolon,
// blanks included. A line without a semicolon gives the whole line; the end
// of the file gives what was read so far.
PathText NextValue(std::string_view contents, std::size_t* position) {
  std::size_t start = *position;
  std::size_t end = contents.find_first_of(";\n", start);
  if (end == std::string_view::npos) end = contents.size();
  std::string_view value = contents.substr(start, end - start);
  if (end < contents.size() && contents[end] == '\n' && !value.empty() && value.back() == '\r')
    value.remove_suffix(1);
  std::size_t line_end = contents.find('\n', end);
  *position = line_end == std::string_view::npos ? contents.size() : line_end + 1;
  return PathText(value);
}

// The JAM forms of line 3, matched without regard to case.
struct JamPrefix {
  std::string_view prefix;
  bool echoed;
};
constexpr JamPrefix kJamPrefixes[] = {{"jam:", false}, {"jamecho:", true}};
constexpr char kMayCreate = '+';

// True when text begins with prefix, ASCII case aside.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Line 3: the kind of base, and its directory or base path.
void ReadMessageBase(std::string_view value) {
  MsgBase = MessageBaseSetting{};
  for (const JamPrefix& form : kJamPrefixes) {
    if (!StartsWithNoCase(value, form.prefix)) continue;
    std::string_view path = value.substr(form.prefix.size());
    MsgBase.kind = MsgBaseKind::Jam;
    MsgBase.echoed = form.echoed;
    MsgBase.may_create = !path.empty() && path.front() == kMayCreate;
    if (MsgBase.may_create) path.remove_prefix(1);
    MsgBasePath = SettingPath(path);
    return;
  }
  MsgBasePath = SettingPath(value) + '/';
}

// Says in the debug log when line 1 turns announcements off or names
// another board than it reads as, so an empty or garbled file is not silent.
void LogBoardNumber(const Text& line, const NumberValue& number) {
  if (number.error_position != 0)
    DebugLog(("VANTRELL.CFG line 1 is not a board number: |" + line + "|; announcements are off").view());
  else if (number.value == 0)
    DebugLog("VANTRELL.CFG line 1: board 0, announcements are off");
  else if (number.value != BoardNumber)
    DebugLog(("VANTRELL.CFG line 1: board " + NumToText(number.value) + " is outside 0 to 255; board " +
              NumToText(BoardNumber) + " is used")
                 .view());
}

}  // namespace

MessageBaseSetting MsgBase;

// Board number, drop-file directory and message-base directory from the
// first three lines of VANTRELL.CFG.
void ReadConfig() {
  std::string contents;
  IoCheck(ReadWholeFile(kConfigFile, &contents), kConfigFile);
  std::size_t position = 0;
  Text board(NextValue(contents, &position));
  PathText exit_path = NextValue(contents, &position);
  PathText message_base = NextValue(contents, &position);
  NumberValue number = ParseNumber(board.view(), 32);
  BoardNumber = static_cast<std::uint8_t>(number.value & 0xFF);
  LogBoardNumber(board, number);
  Session.ExitPath = SettingPath(exit_path.view());
  ReadMessageBase(message_base.view());
}

}  // namespace app
}  // namespace vantrell
