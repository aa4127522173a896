// The door's main program. STUB: the menu and its commands arrive with the
// application work; this spine starts the kit and shows the first screen.
#include "app/config.h"
#include "console/door_output.h"
#include "console/local_screen.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/startup.h"

namespace {
int argument_count = 0;
const char* const* arguments = nullptr;

void DoorMain() {
  KitStartup(argument_count, arguments);
  ReadConfig();
  Session.NodeText = "01";
  Session.UseDoorSys = true;
  Session.LogPrefix = "Vant";
  Session.ProgramName = "Vantrell";
  DoorClearScreen();
  DoorWriteLn(0, 15, 0, "Vantrell 2.0 - the door is being built.");
  DrawLocalScreen();
}
}  // namespace

int main(int argc, char** argv) {
  argument_count = argc;
  arguments = argv;
  return RunDoorProgram(DoorMain);
}
