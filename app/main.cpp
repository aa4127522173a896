// The door's executable: the console around the program and its exit code.
#include "app/door_program.h"
#include "console/console_lifecycle.h"
#include "session/door_exit.h"

using namespace vantrell;

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  StartConsole();
  int code = RunDoorProgram(VantrellProgram);
  StopConsole();
  return code;
}
