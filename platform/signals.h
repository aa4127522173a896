// SIGHUP, SIGTERM and SIGINT become requests the door's watch acts on, from
// its own thread of control; SIGPIPE is ignored (a write error is a lost carrier).
#pragma once

void InstallSignalHandlers();
// The signal received and not yet taken (0 when none); taking it clears it.
int TakePendingSignal();
// Readable when a signal has arrived; for the key wait's poll.
int SignalWakeDescriptor();
// Signal numbers the watch compares with.
int HangupSignal();
int TerminateSignal();
int InterruptSignal();
