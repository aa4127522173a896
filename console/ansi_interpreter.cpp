// STUB: the local ANSI interpreter arrives with the foundation's console work.
#include "console/ansi_interpreter.h"

#include "console/local_screen.h"

void AnsiInterpret(std::string_view sequence) { AnsiInterpret(Local(), sequence); }
void AnsiInterpret(LocalScreen&, std::string_view) {}
std::uint8_t AnsiNumber(std::string_view) { return 0; }
void AnsiReset() {}
