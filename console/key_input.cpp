#include "console/key_input.h"

#include <array>
#include <cstdint>

#include "console/comm_port.h"
#include "console/console_state.h"
#include "console/key_decoder.h"
#include "console/screen_watch.h"
#include "console/spy_screen.h"
#include "console/status_line.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/signals.h"
#include "session/door_exit.h"
#include "session/door_session.h"

namespace vantrell {
inline namespace console {

namespace {

constexpr std::uint8_t kCarrierLostExit = 1;
constexpr std::uint8_t kTimeLimitExit = 2;
constexpr std::uint8_t kInactivityExit = 3;
constexpr std::uint8_t kCtrlBreakExit = 255;
constexpr unsigned kFiveSecondsMs = 5000;
constexpr unsigned kMinuteMs = 60000;
constexpr char kBell = '\x07';

// What a signal from outside asks of the door.
struct SignalEnding {
  int (*signal_number)();
  bool drop_line;  // the caller is gone: nothing more is sent to the port
  std::uint8_t exit_code;
};

constexpr SignalEnding kSignalEndings[] = {
    {HangupSignal, true, kCarrierLostExit},
    {TerminateSignal, false, kCarrierLostExit},
    {InterruptSignal, false, kCtrlBreakExit},
};

// A signal that has arrived ends the door through the single exit path.
void ActOnSignal() {
  int received = TakePendingSignal();
  if (received == 0) return;
  for (const SignalEnding& ending : kSignalEndings) {
    if (ending.signal_number() != received) continue;
    if (ending.drop_line) Session.LocalMode = true;
    EndDoor(ending.exit_code);
  }
}

// One minute has passed: the time left, then the caller's inactivity.
void MinuteTick() {
  --Session.MinutesLeft;
  if (Session.StatusLineOn) DrawStatusLine();
  if (Session.MinutesLeft < 1) EndDoor(kTimeLimitExit);
  if (Session.LocalMode || !Console.WaitingForKey) return;
  --Console.InactivityCount;
  if (Console.InactivityCount == 1) ComSendChar(kBell);
  if (Console.InactivityCount == 0) {
    for (int i = 0; i < 3; ++i) ComSendChar(kBell);
    Delay(1000);
    EndDoor(kInactivityExit);
  }
}

// The sysop's extended keys: a page for F1-F10, snoop for Alt-D.
struct SysopKey {
  std::uint8_t scan;
  void (*action)(std::uint8_t scan);
};

// F1-F9 show their page, F10 (page 10) switches the rows off.
void ShowPage(std::uint8_t scan) { SelectStatusPage(static_cast<std::uint8_t>(scan - kScanF1 + 1)); }

// Alt-D: the local screen follows the session or not.
void ToggleSnoop(std::uint8_t) {
  // Without a caller the local screen is the only one, so it stays on.
  Console.LocalDisplayOn = Session.LocalMode || !Console.LocalDisplayOn;
  if (Session.StatusLineOn) DrawStatusLine();
}

constexpr SysopKey kSysopKeys[] = {
    {kScanF1, ShowPage}, {0x3C, ShowPage}, {0x3D, ShowPage}, {0x3E, ShowPage}, {0x3F, ShowPage},
    {0x40, ShowPage}, {0x41, ShowPage}, {0x42, ShowPage}, {0x43, ShowPage}, {kScanF10, ShowPage},
    {kScanAltD, ToggleSnoop},
};

// Any extended key not in the table is ignored.
void CarryOutSysopKey(std::uint8_t scan) {
  for (const SysopKey& key : kSysopKeys)
    if (key.scan == scan) key.action(scan);
}

// A key is waiting on either side; *local tells which (the sysop's first).
bool KeyWaiting(bool* local) {
  *local = LocalKeyPressed();
  return *local || (!Session.LocalMode && ComCharAvail());
}

// The watch's step for an idle wait. Five seconds redraw the status rows; with
// nobody to see them, and a line whose hang-up wakes the wait by itself (or
// no line at all), only the minute tick has work, so the wait sleeps to it.
unsigned WatchStepMs() {
  if (ScreenWatched()) return kFiveSecondsMs;
  if (!Session.LocalMode && (CurrentConnection() == nullptr || !CurrentConnection()->HangUpWakesWait()))
    return kFiveSecondsMs;
  return kMinuteMs;
}

// Blocks until a key may be waiting on either side, a signal arrives or the
// clock reaches its next watch step, whichever comes first. The door sleeps
// in the kernel between the watch's steps instead of spinning.
void WaitForKeyOrStep() {
  bool local = false;
  if (KeyWaiting(&local)) return;
  BeforeBlock();  // the transmit buffer and the local screen drawn out
  TimeOfDay now = TheClock().Now();
  unsigned step = WatchStepMs();
  unsigned into_step = static_cast<unsigned>((now.second * 1000 + now.hundredths * 10) % step);
  // Viewers on the spy socket join the same wait: one attaching or typing
  // wakes it, an idle one costs nothing.
  std::array<int, 3 + 1 + kMaxViewers> descriptors;
  descriptors.fill(-1);
  descriptors[0] = ConnectionDescriptor();
  descriptors[1] = KeyboardDescriptor();
  descriptors[2] = SignalWakeDescriptor();
  SpyDescriptors(std::span<int>(descriptors).subspan(3));
  std::array<int, kMaxViewers> behind;
  std::size_t behind_count = ViewersBehind(behind);
  TheClock().WaitReadableOrWritable(descriptors, std::span<const int>(behind.data(), behind_count), step - into_step);
}

}  // namespace

void WatchTick() {
  ActOnSignal();
  TimeOfDay now = TheClock().Now();
  auto five_second_mark = static_cast<std::uint16_t>((now.minute * 60 + now.second) / 5);
  if (five_second_mark != Console.LastFiveSecondMark) {
    Console.LastFiveSecondMark = five_second_mark;
    if (Session.StatusLineOn) DrawStatusLine();
  }
  auto minute_mark = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
  if (minute_mark != Console.LastMinuteMark) {
    Console.LastMinuteMark = minute_mark;
    MinuteTick();
  }
  if (!Session.LocalMode && !ComCarrier()) {
    Session.LocalMode = true;  // the exit path must not write to a dead line
    EndDoor(kCarrierLostExit);
  }
}

char DoorGetKey() {
  for (;;) {
    Console.ExtendedKey = false;
    WatchTick();
    Console.InactivityCount = Console.InactivityLimit;
    bool local = false;
    for (;;) {
      Console.WaitingForKey = true;
      WatchTick();
      Console.WaitingForKey = false;
      if (Console.IdleHook != nullptr) Console.IdleHook();
      WaitForKeyOrStep();
      if (KeyWaiting(&local)) break;
    }
    if (!local) {
      WatchTick();
      return ComReadChar();
    }
    char key = LocalReadKey();
    if (key != '\0') return key;
    Console.ExtendedKey = true;
    CarryOutSysopKey(static_cast<std::uint8_t>(LocalReadKey()));
    Console.ExtendedKey = false;
  }
}

}  // namespace console
}  // namespace vantrell
