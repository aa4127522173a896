// STUB: the watch and key input arrive with the key-input work.
#include "console/key_input.h"

#include "console/comm_port.h"

void WatchTick() {}
char DoorGetKey() { return LocalReadKey(); }
