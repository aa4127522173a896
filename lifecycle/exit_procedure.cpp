#include "lifecycle/exit_procedure.h"

#include <string>
#include <string_view>

#include "console/comm_port.h"
#include "console/door_output.h"
#include "console/local_screen.h"
#include "exitinfo/convert_exit_info.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace lifecycle {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

constexpr CodeText kExitReasons[] = {
    {0, "Normal Termination"},
    {1, "Carrier Lost"},
    {2, "Time Limit Exceeded"},
    {3, "User Inactivity Timeout"},
    {4, "Cannot Find Door.Sys"},
    {5, "Cannot Find ExitInfo.Bbs"},
    {6, "Directory Change/Read Error"},
    {7, "CTS Timeout"},
    {8, "Forced Exit via RAXIT Semaphore"},
    {9, "File Lock Timeout"},
    {10, "User Logged Off"},
    {11, "Cannot Open Caller's Line"},
    {255, "Sysop Hit Ctrl-Break!"},
};

// The classes of run-time error numbers; any number outside them is unknown.
struct ErrorClass {
  int first;
  int last;
  std::string_view prefix;
};

constexpr ErrorClass kErrorClasses[] = {
    {1, 99, "DOS ERROR : "},
    {100, 149, "I/O ERROR : "},
    {150, 199, "CRITICAL ERROR : "},
    {200, 249, "FATAL ERROR : "},
};
constexpr std::string_view kUnknownErrorClass = "UNKNOWN ERROR : ";

constexpr CodeText kRunErrorMessages[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

// The text of a code in a table; the code in decimal when it is not there.
template <std::size_t Size>
Text TextOf(const CodeText (&table)[Size], int code) {
  for (const CodeText& row : table)
    if (row.code == code) return Text(row.text);
  return NumToText(code);
}

// Set while the conversion back has been started in this exit, so that it is
// tried once only, even when it fails.
bool exit_info_back_started = false;

// EXITINFO.BBS back to the host's layout, when it was converted at start.
void ConvertExitInfoBackOnce() {
  if (exit_info_back_started || BoardNumber == 0 || !Session.ExitInfoConverted) return;
  exit_info_back_started = true;
  ConvertExitInfo();
}

// Output of the exit path. The door is already ending: an ending that the
// watch raises inside an output operation (a signal, the carrier, the clock)
// must neither cut the exit short nor change its code, so it is dropped here.
template <typename Output>
void ExitPathOutput(Output output) {
  try {
    output();
  } catch (const DoorEnding&) {
  }
}

// The entry of an exit code, on the local screen for 1 to 9 and in the .ERR log.
void LogExitCode(int code) {
  Text line = ErrorLogLine("") + ExitReasonText(code);
  if (code >= 1 && code <= 9) ExitPathOutput([&] { DoorLocalWriteLn(0, 7, 0, line.view()); });
  AppendErrorLogEntry(".ERR", {line});
}

// The two entry lines of a run-time error, on the local screen and in the
// .LOG log, where an error on a file names the file too.
void LogRunTimeError(std::uint16_t number, std::uint32_t location, const std::string& file) {
  Text segment = HexWord(static_cast<std::uint16_t>(location >> 16));
  Text offset = HexWord(static_cast<std::uint16_t>(location & 0xFFFF));
  Text start = ErrorLogLine("");
  Text message = start + RunErrorText(number);
  ExitPathOutput([&] {
    DoorLocalWriteLn(0, 7, 0, (start + "Error : " + NumToText(number) + " @ " + segment + ":" + offset).view());
    DoorLocalWriteLn(0, 7, 0, message.view());
  });
  Text first = start + "Error : " + NumToText(number) + " (" + segment + ":" + offset + ")";
  if (file.empty()) {
    AppendErrorLogEntry(".LOG", {first, message});
  } else {
    AppendErrorLogEntry(".LOG", {first, message, start.str() + "File : " + file});
  }
}

}  // namespace

Text ExitReasonText(int code) { return TextOf(kExitReasons, code); }

Text RunErrorText(int number) {
  std::string_view prefix = kUnknownErrorClass;
  for (const ErrorClass& error_class : kErrorClasses)
    if (number >= error_class.first && number <= error_class.last) prefix = error_class.prefix;
  return prefix + TextOf(kRunErrorMessages, number);
}

// Runs once as the process ends: light grey on black, then the ExitHook.
void DoorExitProc() {
  exit_info_back_started = false;
  SetLocalColors(7, 0);
  if (Session.ExitHook != nullptr) Session.ExitHook();
}

// Normal endings go back quietly; others leave an entry in an error log.
void TrapExit() {
  DebugLog("Trapexit Begin");
  if (Exit.ErrorNumber == 0) {
    int code = Exit.ExitCode;
    if (code == 0 || code == 10 || code == 255) {
      ReturnToBbs(code);
      return;
    }
    LogExitCode(code);
    ReturnToBbs(code);
    ExitPathOutput([] { Delay(1000); });
    return;
  }
  LogRunTimeError(Exit.ErrorNumber, Exit.ErrorAddr, Exit.ErrorFile);
  // The host must get its own EXITINFO.BBS back after a run-time error too.
  ConvertExitInfoBackOnce();
  // Handled: the exit code stays the error's number.
  Exit.ErrorNumber = 0;
  Exit.ErrorAddr = 0;
  Exit.ErrorFile.clear();
}

// The goodbye step of every ending that is not a run-time error.
void ReturnToBbs(int code) {
  ConvertExitInfoBackOnce();
  if (code != 0 && code != 7) return;
  ExitPathOutput([] {
    DoorClearScreen();
    DoorWrite(0, 11, 0, "Returning to ");
    DoorWriteLn(0, 7, 0, ProperCase(Session.BbsName).view());
    DoorNewLine();
    // The goodbye leaves now, in one write, before the line is handed back.
    ComFlush();
  });
}

}  // namespace lifecycle
}  // namespace vantrell
