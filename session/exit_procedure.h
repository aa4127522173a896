// Exit reasons, the kit's exit procedure and the error logs.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

Text ExitReasonText(int code);
Text RunErrorText(int number);
// The kit's exit procedure: colours reset, then the application's ExitHook.
void DoorExitProc();
// The application's exit hook: ExitInfo back, goodbye, error logs.
void TrapExit();
void ReturnToBbs(int code);
// Converts EXITINFO.BBS back (installed by the application, so the kit
// needs no knowledge of the layouts).
extern void (*ExitInfoBackHook)();
