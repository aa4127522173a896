#include "console/display_file.h"

#include <span>
#include <string>

#include "console/ansi_interpreter.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/status_line.h"
#include "exitinfo/exit_info_layouts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/byte_image.h"
#include "session/invariant.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {

constexpr char kCtrlA = 0x01;
constexpr char kCtrlF = 0x06;
constexpr char kCtrlK = 0x0B;
constexpr char kCtrlL = 0x0C;
constexpr char kCtrlW = 0x17;
constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr char kEnter = 0x0D;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kReadBuffer = 4096;
// "Cannot Find ExitInfo.Bbs".
constexpr std::uint8_t kNoExitInfoExit = 5;
// Lines longer than this are shown in pieces, the line end after the last.
constexpr std::size_t kLongestLine = 65536;

// What one position of a line sends: the value of a code is cut to 80.
using PositionText = BoundedText<80>;

using Record = std::span<const std::uint8_t>;

// The answer of a yes-or-no code.
const char* YesNo(bool yes) { return yes ? "YES" : "NO"; }

// The offset of a named RA 2.00 field, held as the reading expects.
std::size_t OffsetOf(std::string_view name, FieldKind kind, std::size_t width) {
  const FieldRow& field = Ra200Field(name);
  VANTRELL_CHECK(field.kind == kind && field.width == width);
  return field.offset;
}

// Record fields as code values: a Pascal text, a signed 32-bit, an unsigned and a
// signed 16-bit number, one bit of a byte as YES or NO.
Text RecordText(Record r, std::string_view name) {
  const FieldRow& field = Ra200Field(name);
  VANTRELL_CHECK(field.kind == FieldKind::PascalText);
  return Text(ReadPascalText(r, field.offset, field.width));
}
Text RecordI32(Record r, std::string_view name) {
  return NumToText(static_cast<std::int32_t>(ReadU32(r, OffsetOf(name, FieldKind::Integer, 4))));
}
Text RecordU16(Record r, std::string_view name) { return WordToText(ReadU16(r, OffsetOf(name, FieldKind::Integer, 2))); }
Text RecordI16(Record r, std::string_view name) {
  return NumToText(static_cast<std::int16_t>(ReadU16(r, OffsetOf(name, FieldKind::Integer, 2))));
}
Text RecordBit(Record r, std::string_view name, int bit) {
  return Text(YesNo(((ReadU8(r, OffsetOf(name, FieldKind::Integer, 1)) >> bit) & 1) != 0));
}

// The name of the caller's date format; nothing for an unknown one.
Text DateFormatName(Record r) {
  static constexpr std::string_view kNames[] = {"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ", "DD-Mmm-YY"};
  std::uint8_t format = ReadU8(r, OffsetOf("DateFormat", FieldKind::Integer, 1));
  return format < std::size(kNames) ? Text(kNames[format]) : Text();
}

// YES when the caller has Color mode.
Text ColorAnswer() { return Text(YesNo(Session.DisplayMode == DisplayMode::Color)); }

// BaudText up to its first blank; empty when it holds none.
Text SpeedWord() {
  std::size_t blank = Session.BaudText.view().find(' ');
  return blank == std::string_view::npos ? Text() : Text(Session.BaudText.view().substr(0, blank));
}

// One Ctrl-F or Ctrl-K code. A record code shows "N/A" while ExitInfo
// handling is off.
struct DisplayCode {
  char code;
  bool record;
  Text (*value)(Record r);
};

constexpr DisplayCode kCtrlFCodes[] = {
    {'A', false, [](Record) { return ProperCase(Session.UserName); }},
    {'B', false, [](Record) { return ProperCase(Session.UserLocation); }},
    {'C', false, [](Record) { return Text("Hidden"); }},
    {'D', true, [](Record r) { return RecordText(r, "DataPhone"); }},
    {'E', true, [](Record r) { return RecordText(r, "VoicePhone"); }},
    {'F', true, [](Record r) { return RecordText(r, "LastDate"); }},
    {'G', true, [](Record r) { return RecordText(r, "LastTime"); }},
    {'H', true, [](Record) { return Text(Session.FlagsA); }},
    {'I', true, [](Record) { return Text(Session.FlagsB); }},
    {'J', true, [](Record) { return Text(Session.FlagsC); }},
    {'K', true, [](Record) { return Text(Session.FlagsD); }},
    {'L', true, [](Record r) { return RecordI32(r, "Credit"); }},
    {'M', true, [](Record r) { return RecordU16(r, "MsgsPosted"); }},
    {'N', true, [](Record r) { return RecordI32(r, "LastRead"); }},
    {'O', true, [](Record r) { return RecordU16(r, "Security"); }},
    {'P', true, [](Record r) { return RecordI32(r, "TimesCalled"); }},
    {'Q', true, [](Record r) { return RecordI32(r, "Uploads"); }},
    {'R', true, [](Record r) { return RecordI32(r, "UploadKb"); }},
    {'S', true, [](Record r) { return RecordI32(r, "Downloads"); }},
    {'T', true, [](Record r) { return RecordI32(r, "DownloadKb"); }},
    {'U', true, [](Record r) { return RecordI16(r, "MinutesUsed"); }},
    {'V', true, [](Record r) { return RecordU16(r, "ScreenLength"); }},
    {'W', false, [](Record) { return ProperCase(Session.UserFirstName); }},
    {'X', false, [](Record) { return ColorAnswer(); }},
    {'Y', true, [](Record r) { return RecordBit(r, "Attributes1", 2); }},
    {'Z', true, [](Record r) { return RecordBit(r, "Attributes1", 1); }},
    {'0', true, [](Record r) { return RecordBit(r, "Attributes1", 6); }},
    {'1', true, [](Record r) { return RecordBit(r, "Attributes1", 7); }},
    {'2', true, [](Record r) { return RecordBit(r, "Attributes2", 0); }},
    {'3', true, [](Record r) { return RecordText(r, "Handle"); }},
    {'4', true, [](Record r) { return RecordText(r, "FirstDate"); }},
    {'5', true, [](Record r) { return RecordText(r, "BirthDate"); }},
    {'6', true, [](Record r) { return RecordText(r, "SubscriptionDate"); }},
    {'$', true, [](Record r) { return RecordText(r, "AddressLine1"); }},
    {'%', true, [](Record r) { return RecordText(r, "AddressLine2"); }},
    {'&', true, [](Record r) { return RecordText(r, "AddressLine3"); }},
    {'<', true, [](Record r) { return DateFormatName(r); }},
};

// Y, Z, 0, 1 and 2 are taken from the Ctrl-F table.
constexpr DisplayCode kCtrlKCodes[] = {
    {'A', true, [](Record r) { return RecordI32(r, "TotalCalls"); }},
    {'F', true, [](Record r) { return RecordU16(r, "NumberPages"); }},
    {'I', false, [](Record) { return TimeString(); }},
    {'J', false, [](Record) { return DateString(); }},
    {'L', false, [](Record) { return Text("0"); }},
    {'N', false, [](Record) { return Text("0"); }},
    {'P', false, [](Record) { return Text("0"); }},
    {'M', true, [](Record r) { return RecordI16(r, "MinutesUsed"); }},
    {'U', true, [](Record r) { return RecordI16(r, "MinutesUsed"); }},
    {'O', false, [](Record) { return NumToText(Session.MinutesLeft); }},
    {'R', false, [](Record) { return SpeedWord(); }},
    {'S', true, [](Record r) { return RecordI32(r, "Downloads"); }},
    {'T', true, [](Record r) { return RecordI32(r, "DownloadKb"); }},
    {'V', true, [](Record r) { return RecordU16(r, "ScreenLength"); }},
    {'W', false, [](Record) { return Text(Session.UserFirstName); }},
    {'X', false, [](Record) { return ColorAnswer(); }},
};
constexpr std::string_view kCtrlKSharedCodes = "YZ012";

// The texts of Ctrl-K ] and its three digits.
struct MessageText {
  std::string_view digits;
  std::string_view text;
};
constexpr MessageText kMessageTexts[] = {
    {"497", "***MESSAGE*** from"},
    {"496", "on node"},
    {"258", "Press (RETURN) to continue:"},
};

// The entry of a code character; null when the table has none.
template <std::size_t Size>
const DisplayCode* FindCode(const DisplayCode (&table)[Size], char code) {
  for (const DisplayCode& entry : table)
    if (entry.code == code) return &entry;
  return nullptr;
}

// An entry's value; "N/A" for a code in no table and for a record code while
// ExitInfo handling is off.
Text CodeValue(const DisplayCode* entry) {
  if (entry == nullptr || (entry->record && !Session.UseExitInfo)) return Text("N/A");
  return entry->value(Session.ExitInfoRecord);
}

// The value of Ctrl-F and a code character.
Text CtrlFValue(char code) { return CodeValue(FindCode(kCtrlFCodes, code)); }

// The value of Ctrl-K and a code character.
Text CtrlKValue(char code) {
  if (kCtrlKSharedCodes.find(code) != std::string_view::npos) return CtrlFValue(code);
  return CodeValue(FindCode(kCtrlKCodes, code));
}

// Ctrl-K [ XY becomes the current colour; a background of 8 or more means
// blink. A code that is not two hexadecimal digits changes nothing.
void SetFileColour(std::string_view code) {
  int background = 0;
  int foreground = 0;
  if (!ParseColorCode(code, &background, &foreground)) return;
  Console.CurrentBlink = background >= 8 ? 1 : 0;
  Console.CurrentBackground = static_cast<std::uint8_t>(background & 7);
  Console.CurrentForeground = static_cast<std::uint8_t>(foreground);
  DoorSetColor(Console.CurrentBackground, Console.CurrentForeground, Console.CurrentBlink);
}

// The digits that follow Ctrl-K ], at most three.
std::size_t DigitRun(std::string_view rest) {
  std::size_t count = 0;
  while (count < 3 && count < rest.size() && rest[count] >= '0' && rest[count] <= '9') ++count;
  return count;
}

// Ctrl-K ] nnn: one of the message texts, or the digits as they stand.
Text MessageFor(std::string_view digits) {
  for (const MessageText& message : kMessageTexts)
    if (message.digits == digits) return Text(message.text);
  return Text(digits);
}

// Ctrl-A: keys are read and ignored until Enter.
void WaitForEnter() {
  while (DoorGetKey() != kEnter) {
  }
}

// One position's output; caller text stays out of the status rows on the
// local screen (ScrollTextArea leaves the cursor on the last text row).
void Send(std::string_view text) {
  DoorSendRaw(text);
  if (Session.StatusLineOn) ScrollTextArea();
}

// One line, position by position; each position is one send, the line end
// added to the last. A code whose characters the line does not hold ends
// with the line.
void ShowLine(std::string_view line, bool ends_line) {
  if (line.empty()) {
    if (ends_line) Send(kLineEnd);
    return;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::string_view rest = line.substr(i + 1);
    Text output(line.substr(i, 1));
    switch (line[i]) {
      case kCtrlA:
        output.clear();
        WaitForEnter();
        break;
      case 0x02:
      case 0x03:
      case 0x04:
      case 0x05:
        output.clear();
        break;
      case kCtrlL:
        output.clear();
        DoorClearScreen();
        break;
      case kCtrlW:
        output.clear();
        Delay(1000);
        Delay(1000);
        break;
      case kEscape:
        if (!rest.empty() && rest[0] == '[') {
          std::size_t final = rest.find_first_of(kAnsiFinals, 1);
          if (final == std::string_view::npos) {
            // No final letter on this line: the broken sequence is dropped.
            output.clear();
            i = line.size() - 1;
          } else {
            output = line.substr(i, final + 2);
            i += final + 1;
          }
        }
        break;
      case kCtrlF:
        if (rest.empty()) {
          output.clear();
        } else {
          output = PositionText(CtrlFValue(rest[0]));
          i += 1;
        }
        break;
      case kCtrlK:
        if (rest.empty()) {
          output.clear();
        } else if (rest[0] == '[') {
          std::string_view code = rest.substr(1, 2);
          SetFileColour(code);
          output.clear();
          i += 1 + code.size();
        } else if (rest[0] == ']') {
          std::string_view digits = rest.substr(1, DigitRun(rest.substr(1)));
          output = PositionText(MessageFor(digits));
          i += 1 + digits.size();
        } else {
          output = PositionText(CtrlKValue(rest[0]));
          i += 1;
        }
        break;
      default:
        break;
    }
    if (ends_line && i + 1 >= line.size()) output += kLineEnd;
    Send(output);
  }
}

// A name inside a directory, its separator added unless it ends in one; an
// empty directory leaves the name as it is.
PathText InDirectory(std::string_view directory, std::string_view name) {
  return WithSeparator(directory) + name;
}

// EXITINFO.BBS of the drop-file directory into the session; the door ends
// when it is missing.
void ReadExitInfo() {
  PathText name = InDirectory(Session.ExitPath, "exitinfo.bbs");
  if (!FileExists(name)) EndDoor(kNoExitInfoExit);
  File file;
  IoCheck(file.Open(name, File::Mode::ReadWrite), name);
  std::size_t got = 0;
  IoCheck(file.ReadAt(0, Session.ExitInfoRecord.data(), Session.ExitInfoRecord.size(), &got), name);
  if (got < Session.ExitInfoRecord.size()) FileError(100, name);
  IoCheck(file.Close(), name);
}

// The status rows drawn again while they are on.
void RedrawStatusLine() {
  if (Session.StatusLineOn) DrawStatusLine();
}

}  // namespace

void ShowFile(std::string_view Name, std::string_view Directory) {
  RedrawStatusLine();
  if (Session.UseExitInfo) ReadExitInfo();
  const Text name = UpperCase(InDirectory(Directory, Name));
  File file;
  if (file.Open(name, File::Mode::Read) != 0) {
    DoorWrite(0, 1, 0, "ShowFile Error: missing file: ");
    DoorWriteLn(0, 5, 0, name);
    return;
  }
  // Lines end at LF (a CR before it is dropped); Ctrl-Z ends the file.
  std::string line;
  char buffer[kReadBuffer];
  std::uint64_t offset = 0;
  bool at_end = false;
  while (!at_end) {
    std::size_t got = 0;
    IoCheck(file.ReadAt(offset, buffer, sizeof buffer, &got), name);
    offset += got;
    if (got == 0) break;
    for (std::size_t k = 0; k < got && !at_end; ++k) {
      char c = buffer[k];
      if (c == kCtrlZ) {
        at_end = true;
      } else if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ShowLine(line, true);
        line.clear();
      } else {
        line.push_back(c);
        if (line.size() >= kLongestLine) {
          ShowLine(line, false);
          line.clear();
        }
      }
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    ShowLine(line, true);
  }
  IoCheck(file.Close(), name);
  RedrawStatusLine();
}

}  // namespace console
}  // namespace vantrell
