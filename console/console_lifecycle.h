// Start and end of the console: the sysop's terminal is taken over and given
// back, and pending output is drawn out before every blocking wait.
#pragma once

// Opens the local terminal MX_SCREEN names (standard output is not used when
// MX_COMM is "stdio": it is the caller's) and installs the before-block hook.
void StartConsole();
// Last output drawn out, the terminal given back with its old settings.
void StopConsole();
// The before-block hook: the transmit buffer and the local screen drawn out.
void ConsoleBeforeBlock();
