#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace vantrell {
inline namespace platform {

namespace {

// One bit per signal the door turns into a request, in the order taken.
constexpr int kRequestSignals[] = {SIGHUP, SIGTERM, SIGINT};

volatile sig_atomic_t pending_bits = 0;
volatile sig_atomic_t termination_requested = 0;
int wake_pipe[2] = {-1, -1};

// The request bit of a signal; 0 for any other.
int BitOf(int signal_number) {
  for (std::size_t i = 0; i < std::size(kRequestSignals); ++i)
    if (kRequestSignals[i] == signal_number) return 1 << i;
  return 0;
}

// Async-signal-safe: a flag, and one byte into the wake-up pipe.
void OnSignal(int signal_number) {
  int saved_errno = errno;
  pending_bits = pending_bits | BitOf(signal_number);
  termination_requested = 1;
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Empties the wake-up pipe, so the next poll blocks again.
void DrainWakePipe() {
  char buffer[64];
  if (wake_pipe[0] < 0) return;
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kRequestSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and the watch runs
  for (int signal_number : kRequestSignals) sigaction(signal_number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int TakePendingSignal() {
  if (pending_bits == 0) return 0;
  // The three are held off while the bits change, so none is lost.
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal_number : kRequestSignals) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous);
  DrainWakePipe();
  int taken = 0;
  for (std::size_t i = 0; i < std::size(kRequestSignals) && taken == 0; ++i) {
    if (pending_bits & (1 << i)) {
      pending_bits = pending_bits & ~(1 << i);
      taken = kRequestSignals[i];
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return taken;
}

int SignalWakeDescriptor() { return wake_pipe[0]; }
bool TerminationRequested() { return termination_requested != 0; }
int HangupSignal() { return SIGHUP; }
int TerminateSignal() { return SIGTERM; }
int InterruptSignal() { return SIGINT; }
void RaiseSignalRequest(int signal_number) { OnSignal(signal_number); }

void ResetSignalRequests() {
  while (TakePendingSignal() != 0) {
  }
  termination_requested = 0;
}

}  // namespace platform
}  // namespace vantrell
