// STUB: the sysop's terminal arrives with the local screen renderer.
#include "platform/terminal.h"

std::unique_ptr<LocalTerminal> OpenLocalTerminal(std::string_view, int) { return nullptr; }
