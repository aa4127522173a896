// Start and end of the console: the sysop's terminal is taken over and given
// back, and pending output is drawn out before every blocking wait.
#pragma once

#include <string>

namespace vantrell {
inline namespace console {

// Opens the local terminal MX_SCREEN names (never the caller's side that
// MX_COMM names, stdio or a serial device), asks it what it draws when its
// locale does not say, and installs the before-block hook. False, with *why
// set, when standard output is a terminal the door cannot use.
bool StartConsole(std::string* why = nullptr);
// Last output drawn out, the terminal given back with its old settings.
void StopConsole();
// The before-block hook: the transmit buffer, the local screen and the
// viewers' pictures drawn out.
void ConsoleBeforeBlock();

}  // namespace console
}  // namespace vantrell
