// SIGHUP, SIGTERM and SIGINT become requests the door's watch acts on, from
// its own thread of control; SIGPIPE is ignored (a write error is a lost carrier).
#pragma once

namespace vantrell {
inline namespace platform {

void InstallSignalHandlers();
// The signal received and not yet taken (0 when none); taking it clears it.
// When several are waiting, SIGHUP comes first, then SIGTERM, then SIGINT.
int TakePendingSignal();
// Readable when a signal has arrived; for the key wait's poll.
int SignalWakeDescriptor();
// True once any of the three has arrived, taken or not: the door is ending,
// so waits on a stalled connection are cut short.
bool TerminationRequested();
// Signal numbers the watch compares with.
int HangupSignal();
int TerminateSignal();
int InterruptSignal();
// For tests: marks a signal as received, as the handler does; forgets all.
void RaiseSignalRequest(int signal_number);
void ResetSignalRequests();

}  // namespace platform
}  // namespace vantrell
