#include "lifecycle/drop_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/comm_port.h"
#include "console/status_line.h"
#include "lifecycle/command_line.h"
#include "platform/connection.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/number_value.h"
#include "lifecycle/startup.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace lifecycle {

namespace {

// The most lines any style reads (RemoteAccess 2.00).
constexpr std::size_t kLinesRead = 31;

// Lines of the drop file, numbered from 1; a line past the end is empty.
// Only the lines a style can read are kept, however long the file.
class DropFileLines {
 public:
  explicit DropFileLines(std::string_view contents) {
    std::size_t start = 0;
    while (start < contents.size() && lines_.size() < kLinesRead) {
      std::size_t end = contents.find('\n', start);
      if (end == std::string_view::npos) end = contents.size();
      std::string_view line = contents.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      start = end + 1;
    }
  }
  Text Line(std::size_t number) const { return number >= 1 && number <= lines_.size() ? lines_[number - 1] : Text(); }
  // The lines the file holds, up to the most any style reads.
  std::size_t Count() const { return lines_.size(); }

 private:
  std::vector<Text> lines_;
};

enum class DropStyle { Gap, RemoteAccess200, RemoteAccess111 };

// Where each style keeps its fields (line numbers) and how it spells them.
struct StyleLayout {
  DropStyle style;
  std::string_view log_line;
  int name_line;
  bool proper_case_name;
  int speed_line;
  int minutes_line;
  int graphics_line;
  std::string_view graphics_prefix;
  int location_line;    // 0: "Unknown"
  int security_line;    // 0: level 0
  int lines_needed;     // the last line the style uses
};

constexpr StyleLayout kLayouts[] = {
    {DropStyle::Gap, "Door.Sys is a GAP/PCBoard Style", 10, true, 5, 19, 20, "GR", 11, 15, 20},
    {DropStyle::RemoteAccess200, "Door.Sys is RemoteAccess 2.00 Style", 10, false, 2, 19, 20, "GR", 11, 15, 20},
    {DropStyle::RemoteAccess111, "Door.Sys is RemoteAccess 1.11 Style", 1, true, 3, 4, 5, "G", 0, 0, 5},
};

// The style is told by line 1 alone: "COMn:" is GAP/PCBoard, "COMn" is
// RemoteAccess 2.00, anything else (a caller's name) RemoteAccess 1.11.
const StyleLayout& LayoutFor(const Text& first_line) {
  if (first_line.size() >= 5 && first_line[4] == ':') return kLayouts[0];
  if (first_line.size() == 4 && first_line.view().starts_with("COM")) return kLayouts[1];
  return kLayouts[2];
}

// Why no style can read the file, or empty when its style can: a line 1 that
// is empty or holds control characters is no port and no caller's name, a
// file shorter than its style's last used line lacks fields, and the time
// left must be a number (0 would end the call as if its time were up).
Text UnreadableBecause(const StyleLayout& layout, const DropFileLines& lines) {
  Text first = lines.Line(1);
  bool control = std::any_of(first.view().begin(), first.view().end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  // An empty line 1 is a RemoteAccess 1.11 caller without a name; an empty
  // file fails on its count of lines.
  if (control) return "line 1 is no port and no caller's name";
  if (lines.Count() < static_cast<std::size_t>(layout.lines_needed))
    return "it has " + NumToText(static_cast<std::int32_t>(lines.Count())) + " lines, its layout needs " +
           NumToText(layout.lines_needed);
  if (ParseNumber(lines.Line(static_cast<std::size_t>(layout.minutes_line)).view(), 16).error_position != 0)
    return "line " + NumToText(layout.minutes_line) + " (minutes left) is not a number";
  return Text();
}

// The 16-bit value of a number line; 0 when it is not a clean number.
std::int16_t Number16(const Text& line) { return static_cast<std::int16_t>(ParseNumber(line.view(), 16).value); }

// A port number n: 0 is a local call, otherwise COMn is FOSSIL port n - 1.
void SetPort(std::int32_t port) {
  Session.LocalMode = port == 0;
  if (!Session.LocalMode) Session.CommPort = static_cast<std::uint8_t>(port - 1);
  if (Session.LocalMode) DebugLog("Local Mode");
}

// The port of each style, with its debug lines.
void ReadPort(const StyleLayout& layout, const DropFileLines& lines) {
  Text first = lines.Line(1);
  switch (layout.style) {
    case DropStyle::Gap: {
      // COM0: anywhere in the line, or a port that is not a number, is local.
      if (first.view().find("COM0:") != std::string_view::npos) {
        Session.LocalMode = true;
        return;
      }
      std::size_t colon = first.view().find(':');
      std::string_view port = first.view().substr(3, colon > 3 ? colon - 3 : 0);
      std::int32_t number = ParseNumber(port, 16).value;
      Session.LocalMode = number == 0;
      if (!Session.LocalMode) Session.CommPort = static_cast<std::uint8_t>(number - 1);
      return;
    }
    case DropStyle::RemoteAccess200:
      Session.LocalMode = false;
      DebugLog(("Port : |" + first + "|").view());
      SetPort(ParseNumber(first.view().substr(3, 1), 16).value);
      return;
    case DropStyle::RemoteAccess111: {
      Session.LocalMode = false;
      Text line = lines.Line(2);
      DebugLog(("Port : |" + line + "|").view());
      NumberValue port = ParseNumber(line.view(), 16);
      if (port.error_position != 0)
        DebugLog(("Error Converting Port Number : " + NumToText(port.error_position)).view());
      SetPort(port.value);
      return;
    }
  }
}

// The caller and connection fields of one style, in their fixed order.
void FillSession(const StyleLayout& layout, const DropFileLines& lines) {
  Session.BbsName = "BBS";
  Session.SysopName = "Sysop";

  Text name = lines.Line(static_cast<std::size_t>(layout.name_line));
  Session.UserName = layout.proper_case_name ? ProperCase(name.view()) : name;
  std::string_view full = Session.UserName.view();
  std::string_view first_name = full.substr(0, full.find(' '));
  Session.UserFirstName = first_name.empty() ? full : first_name;

  ReadPort(layout, lines);

  Session.BaudText = lines.Line(static_cast<std::size_t>(layout.speed_line)) + " BAUD,N,8,1";

  Text minutes = lines.Line(static_cast<std::size_t>(layout.minutes_line));
  Session.MinutesLeft = Number16(minutes);
  if (layout.style == DropStyle::RemoteAccess200)
    DebugLog(("Err  : " + NumToText(ParseNumber(minutes.view(), 16).error_position)).view());

  bool graphics = lines.Line(static_cast<std::size_t>(layout.graphics_line)).view().starts_with(layout.graphics_prefix);
  Session.DisplayMode = graphics ? DisplayMode::Color : DisplayMode::Ascii;

  Session.UserLocation = layout.location_line != 0 ? lines.Line(static_cast<std::size_t>(layout.location_line))
                                                   : Text("Unknown");
  Session.SecurityLevel = layout.security_line != 0
                              ? Number16(lines.Line(static_cast<std::size_t>(layout.security_line)))
                              : std::int16_t{0};
}

// DOOR32.SYS, the drop file of today's hosts: eleven lines, the comm type and
// the open descriptor of the caller's line first.
constexpr std::size_t kDoor32Lines = 11;

// The DOOR32.SYS lines that must hold a number, and the largest each may be.
// The comm handle counts only where the door uses it (see HandleUsed).
constexpr std::size_t kCommTypeLine = 1;
constexpr std::size_t kHandleLine = 2;
constexpr std::size_t kNodeLine = 11;
constexpr struct {
  std::size_t line;
  std::string_view what;
  std::int32_t max;
} kDoor32Numbers[] = {
    {kCommTypeLine, "comm type", 2}, {kHandleLine, "comm handle", 0x7FFFFFFF}, {3, "baud rate", 0x7FFFFFFF},
    {8, "security level", 0x7FFF}, {9, "minutes left", 0x7FFF}, {10, "emulation", 4},
    {kNodeLine, "node", 999},
};
// A host that puts the caller on standard input and output writes this
// handle: there is no descriptor of its own.
constexpr std::int32_t kNoHandle = -1;

// A number line of DOOR32.SYS: blanks around the digits are allowed.
NumberValue Door32Number(const Text& line) {
  std::string_view text = line.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return ParseNumber(text, 32);
}

// Told by content: line 1 of DOOR32.SYS is its comm type, a number, where
// every DOOR.SYS layout has a port ("COM1:") or the caller's name.
bool LooksLikeDoor32(const DropFileLines& lines) {
  Text first = lines.Line(1);
  return !first.empty() && Door32Number(first).error_position == 0;
}

// The handle of line 2 names the caller's line only for a call that is not
// local and when the sysop's setting names no other line.
bool HandleUsed(std::int32_t comm_type) { return comm_type != 0 && GetEnv("MX_COMM").value_or("").empty(); }

// The node of a DOOR32.SYS's line 11, made two digits at least; empty when
// the line is no node.
Text Door32Node(const DropFileLines& lines) {
  NumberValue value = Door32Number(lines.Line(kNodeLine));
  if (value.error_position != 0 || value.value < 0 || value.value > 999) return Text();
  Text node = NumToText(value.value);
  return node.size() < 2 ? "0" + node : node;
}

// A drop file the door cannot use ends it as a missing one does, with the
// reason in the debug log and the error log.
[[noreturn]] void RefuseDropFile(const PathText& name, const Text& reason, std::string_view kind = "Door32.Sys") {
  DebugLog(("Cannot read " + name + ": " + reason).view());
  ErrorLog(("Cannot Read " + Text(kind) + " " + name + ": " + reason).view());
  EndDoor(4);
}

// The caller and the line from DOOR32.SYS. What it does not carry (the city,
// the BBS's and the sysop's names) stays empty or at the DOOR.SYS default.
// The line it names is only a candidate: the sysop's own setting wins.
void FillSessionFromDoor32(const PathText& name, const DropFileLines& lines, Text* named_line) {
  // The host's node names the logs and the status row from here on, so
  // nodes that share a log directory keep apart, a refused file's entry too.
  if (Text node = Door32Node(lines); !node.empty()) Session.NodeText = node;
  if (lines.Count() < kDoor32Lines)
    RefuseDropFile(name, "line " + NumToText(static_cast<std::int32_t>(lines.Count() + 1)) + " is missing");
  std::int32_t number[kDoor32Lines + 1] = {};
  for (const auto& field : kDoor32Numbers) {
    if (field.line == kHandleLine && !HandleUsed(number[kCommTypeLine])) continue;
    NumberValue value = Door32Number(lines.Line(field.line));
    if (field.line == kHandleLine && value.error_position == 0 && value.value == kNoHandle)
      RefuseDropFile(name, "line 2 (comm handle) is -1, no handle: name the caller's line with --comm or MX_COMM");
    if (value.error_position != 0 || value.value < 0 || value.value > field.max)
      RefuseDropFile(name, "line " + NumToText(static_cast<std::int32_t>(field.line)) + " (" + field.what +
                               ") is not a number from 0 to " + NumToText(field.max) + ": |" +
                               lines.Line(field.line) + "|");
    number[field.line] = value.value;
  }
  DebugLog("Drop file is a DOOR32.SYS");
  Session.BbsName = "BBS";
  Session.SysopName = "Sysop";
  Session.UserName = lines.Line(6).empty() ? lines.Line(7) : lines.Line(6);
  std::string_view full = Session.UserName.view();
  std::string_view first_name = full.substr(0, full.find(' '));
  Session.UserFirstName = first_name.empty() ? full : first_name;
  Session.UserLocation.clear();
  Session.BaudText = NumToText(number[3]) + " BAUD,N,8,1";
  Session.MinutesLeft = static_cast<std::int16_t>(number[9]);
  Session.SecurityLevel = static_cast<std::int16_t>(number[8]);
  Session.DisplayMode = number[10] == 0 ? DisplayMode::Ascii : DisplayMode::Color;
  Session.LocalMode = number[1] == 0;
  if (number[1] != 0) {
    // Descriptors 0 and 1 are standard input and output: a host that puts
    // the caller there writes one of them (on Unix often 1).
    if (number[2] <= 1)
      *named_line = "stdio";
    else
      *named_line = (number[1] == 1 ? "tty:" : "socket:") + NumToText(number[2]);
    if (HandleUsed(number[kCommTypeLine]) && !IsOpenDescriptor(number[2]))
      RefuseDropFile(name, "line 2 (comm handle) names descriptor " + NumToText(number[2]) + ", which is not open");
  }
}

// Which line the caller is on, and what chose it: the sysop's MX_COMM (or
// --comm) first, then the line DOOR32.SYS names, then the drop file's port.
// A DOOR.SYS port only chooses the line when nothing else names one, since
// Unix hosts write COM0: for a caller on standard input and output.
void ChooseCallerLine(const Text& door32_line, bool door32) {
  std::string named = GetEnv("MX_COMM").value_or("");
  if (!named.empty()) {
    Session.LocalMode = false;
    Session.CallerLine = PathText(named);
    DebugLog(("Caller's line : " + Session.CallerLine + " (" + Text(SettingSource("MX_COMM")) + ")").view());
    return;
  }
  // A DOOR.SYS port needs no line of its own: "Comm Port : " says it.
  Session.CallerLine = door32_line;
  if (door32) DebugLog(("Caller's line : " + (door32_line.empty() ? Text("local") : door32_line) + " (DOOR32.SYS)").view());
  // The sysop's screen was chosen before the drop file named the line; it
  // must not be the caller's line.
  LocalTerminal* terminal = CurrentLocalTerminal();
  if (!door32_line.empty() && terminal != nullptr && LeadsToCaller(terminal->InputDescriptor(), door32_line.view())) {
    terminal->Restore();
    UseLocalTerminal(nullptr);
  }
}

// The message-name line of a host that has online message names.
constexpr struct {
  BbsType kind;
  std::string_view line;
} kMessageNameLines[] = {
    {BbsType::RA110, "Assigning Online Message Name for RA 1.1x"},
    {BbsType::RA200, "Assigning Online Message Name for RA 2.00"},
    {BbsType::QBBS275, "Assigning Online Message Name for QBBS 2.75"},
    {BbsType::QBBS276, "Assigning Online Message Name for QBBS 2.76"},
    {BbsType::QBBS280, "Assigning Online Message Name for QBBS 2.80"},
};

// Whether the host still counts as RemoteAccess 2.00.
void LogRemoteAccess200State() {
  DebugLog(Session.HostKind == BbsType::RA200 ? "RA200 still true..." : "RA200 not true...");
}

// How a drop file is told: DOOR.SYS beside the configured directory is
// read as DOOR.SYS, DOOR32.SYS there only without it; a file that
// --dropfile names is told apart by content.
enum class DropKind { DoorSys, Door32, ByContent };

struct DropFilePlace {
  PathText name;  // empty: no drop file is there
  DropKind kind;
};

// The drop file --dropfile names, else DOOR.SYS in the directory (with its
// separator, or empty for the current one), else DOOR32.SYS beside it.
DropFilePlace LocateDropFile(const PathText& directory) {
  const std::string& given = CommandLine().drop_file;
  if (!given.empty()) return {SizeOfFile(given) >= 0 ? PathText(given) : PathText(), DropKind::ByContent};
  PathText door_sys = directory + "door.sys";
  if (FileExists(door_sys.view())) return {door_sys, DropKind::DoorSys};
  PathText door32 = directory + "door32.sys";
  return {SizeOfFile(door32.view()) >= 0 ? door32 : PathText(), DropKind::Door32};
}

}  // namespace

void TakeDropFileNode(std::string_view path) {
  PathText directory = SettingPath(path);
  if (!directory.empty() && directory.back() != '/') directory += '/';
  auto [name, kind] = LocateDropFile(directory);
  std::string contents;
  if (name.empty() || kind == DropKind::DoorSys || ReadWholeFile(name.view(), &contents) != 0) return;
  DropFileLines lines(contents);
  if (kind == DropKind::ByContent && !LooksLikeDoor32(lines)) return;
  if (Text node = Door32Node(lines); !node.empty()) Session.NodeText = node;
}

// Reads DOOR.SYS from the directory (empty: the current one) into the
// session, then finishes the session's set-up.
void GetDorinfo(std::string_view path) {
  const std::string& given = CommandLine().drop_file;
  PathText directory;
  if (given.empty() && !path.empty()) directory = CheckDirectory(path);
  PathText looked_for = given.empty() ? directory + "door.sys" : PathText(given);
  if (!given.empty() || !path.empty()) DebugLog(("Looking for " + looked_for).view());
  auto [name, kind] = LocateDropFile(directory);
  if (name.empty()) {
    DebugLog(("Could not find " + looked_for).view());
    EndDoor(4);
  }

  std::string contents;
  IoCheck(ReadWholeFile(name.view(), &contents), name.view());
  DropFileLines lines(contents);
  if (kind == DropKind::ByContent) kind = LooksLikeDoor32(lines) ? DropKind::Door32 : DropKind::DoorSys;
  Text door32_line;
  if (kind == DropKind::Door32) {
    FillSessionFromDoor32(name, lines, &door32_line);
  } else {
    const StyleLayout& layout = LayoutFor(lines.Line(1));
    DebugLog(layout.log_line);
    Text unreadable = UnreadableBecause(layout, lines);
    if (!unreadable.empty()) RefuseDropFile(name, unreadable, "Door.Sys");
    FillSession(layout, lines);
  }
  ChooseCallerLine(door32_line, kind == DropKind::Door32);
  DebugLog("Succesfully read Door.Sys");

  if (Session.StatusLineOn) DrawStatusLine();
  for (const auto& row : kMessageNameLines)
    if (row.kind == Session.HostKind) DebugLog(row.line);

  DebugLog("Calling GetSysDir");
  GetSysDir();
  LogRemoteAccess200State();
  DebugLog("Back from GetSysDir");
  DebugLog("Message name = ");
  LogRemoteAccess200State();
  Text port = Session.LocalMode ? Text("Comm Port : LOCAL (0)") : "Comm Port : " + NumToText(Session.CommPort + 1);
  DebugLog(port.view());
  DebugLog("GetDorinfo completed successfully!");
  LogRemoteAccess200State();
  if (!Session.OutputBuffers && !Session.LocalMode) ComSetFlowControl();
  BuildStatusTexts();
  LogRemoteAccess200State();
}

}  // namespace lifecycle
}  // namespace vantrell
