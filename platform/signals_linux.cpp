// STUB: signal handling arrives with the watch.
#include "platform/signals.h"

void InstallSignalHandlers() {}
int TakePendingSignal() { return 0; }
int SignalWakeDescriptor() { return -1; }
int HangupSignal() { return 1; }
int TerminateSignal() { return 15; }
int InterruptSignal() { return 2; }
