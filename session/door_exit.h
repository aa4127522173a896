// The one way out of the door. Any code ends the process by EndDoor (an exit
// code) or RunError (a run-time error number); both unwind to RunDoorProgram,
// which runs the installed exit procedure exactly once and returns the code.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace session {

// Thrown by EndDoor; carries the exit code. Never caught outside RunDoorProgram.
struct DoorEnding {
  std::uint8_t code;
};

// Thrown by RunError; the number and a stable code location of the call site,
// and for a failure on a file the file's whole path.
struct RunTimeFailure {
  std::uint16_t number;
  std::uint32_t location;
  std::string file;
};

[[noreturn]] void EndDoor(std::uint8_t code);
[[noreturn]] void RunError(std::uint16_t number,
                           std::source_location where = std::source_location::current());
// RunError for a failure on a file: the debug log names the file beside the
// number and location, and the error log names it with its whole path.
[[noreturn]] void FileError(std::uint16_t number, std::string_view file,
                            std::source_location where = std::source_location::current());

// A line the sysop must read at the shell once the door has given its
// terminal back (why it could not start); the door's main writes it to
// standard error unless that leads to the caller. A later note replaces it.
void NoteForStandardError(std::string_view line);
// The note, empty when there is none.
const std::string& StandardErrorNote();

// A stable 32-bit value for a call site (shown as segment:offset in the logs).
std::uint32_t CodeLocation(const std::source_location& where);

// The exit state the exit procedure reads: the code the process will return,
// and for a run-time error its number (0: none) and location.
struct ExitState {
  int ExitCode = 0;
  std::uint16_t ErrorNumber = 0;
  std::uint32_t ErrorAddr = 0;
  std::string ErrorFile;  // the file a run-time error happened on; empty for none
};
extern ExitState Exit;

// The kit's exit procedure (DoorExitProc); runs once, after the program ends.
void InstallExitProcedure(void (*procedure)());

// Runs the program, then the exit procedure once, and returns the exit code.
// An ending requested inside the exit procedure stops it and sets the code.
int RunDoorProgram(void (*program)());

// Ends the door with run-time error dos_error unless it is 0.
inline void IoCheck(int dos_error, std::source_location where = std::source_location::current()) {
  if (dos_error != 0) RunError(static_cast<std::uint16_t>(dos_error), where);
}
// The same for an operation on the file named.
inline void IoCheck(int dos_error, std::string_view file,
                    std::source_location where = std::source_location::current()) {
  if (dos_error != 0) FileError(static_cast<std::uint16_t>(dos_error), file, where);
}

}  // namespace session
}  // namespace vantrell
