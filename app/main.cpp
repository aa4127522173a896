// The door's executable: the console around the program and its exit code.
#include "app/door_program.h"
#include "console/console_lifecycle.h"
#include "lifecycle/command_line.h"
#include "lifecycle/exit_procedure.h"
#include "session/door_exit.h"
#include "session/invariant.h"

using namespace vantrell;

int main(int argc, char** argv) {
  // --help, --version and a bad option end here, before any file is touched.
  if (std::optional<int> code = TakeCommandLine(argc, argv)) return *code;
  SetCommandLine(argc, argv);
  // A bug of ours ends this door through its exit path, logged, as a run-time error.
  SetCheckFailure(CheckFailure::RunTimeError);
  // A terminal on standard output the door cannot draw on: no door runs
  // blind there, and the sysop learns why.
  if (std::string why; !StartConsole(&why)) {
    NoteForStandardError(why);
    WriteStandardErrorNote();
    return kLineNotOpened;
  }
  int code = RunDoorProgram(VantrellProgram);
  StopConsole();
  WriteStandardErrorNote();
  return code;
}
