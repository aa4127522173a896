// Exit reasons, the kit's exit procedure and the error logs.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace lifecycle {

// The exit code of a door that cannot open a line it needs: the caller's, or
// the terminal on standard output for the sysop's screen. Outside the kit's
// codes and every run-time error number, so a host can tell it from them.
constexpr std::uint8_t kLineNotOpened = 11;

// The text of an exit code ("Carrier Lost"); an unknown code in decimal.
Text ExitReasonText(int code);
// Class prefix and message of a run-time error number.
Text RunErrorText(int number);
// The kit's exit procedure: colours reset, then the application's ExitHook.
void DoorExitProc();
// The application's exit hook: ExitInfo back, goodbye, error logs.
void TrapExit();
// Converts EXITINFO.BBS back when it was converted, and says goodbye for 0 and 7.
void ReturnToBbs(int code);

}  // namespace lifecycle
}  // namespace vantrell
