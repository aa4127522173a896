// Start and end of the console: the sysop's terminal is taken over and given
// back, and pending output is drawn out before every blocking wait.
#pragma once

namespace vantrell {
inline namespace console {

// Opens the local terminal MX_SCREEN names (never the caller's side that
// MX_COMM names, stdio or a serial device) and installs the before-block hook.
void StartConsole();
// Last output drawn out, the terminal given back with its old settings.
void StopConsole();
// The before-block hook: the transmit buffer, the local screen and the
// viewers' pictures drawn out.
void ConsoleBeforeBlock();

}  // namespace console
}  // namespace vantrell
