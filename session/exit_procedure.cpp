// STUB: exit texts and error logs arrive with the exit-path work.
#include "session/exit_procedure.h"

#include "session/door_session.h"

void (*ExitInfoBackHook)() = nullptr;

Text ExitReasonText(int code) { return Text(std::to_string(code)); }
Text RunErrorText(int number) { return Text(std::to_string(number)); }
void DoorExitProc() {
  if (Session.ExitHook != nullptr) Session.ExitHook();
}
void TrapExit() {}
void ReturnToBbs(int) {}
