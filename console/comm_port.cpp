#include "console/comm_port.h"

#include <array>
#include <deque>
#include <optional>
#include <string>

#include "console/console_state.h"
#include "console/key_decoder.h"
#include "console/spy_screen.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "session/code_page_437.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace console {

namespace {

// The function number recorded for the open, as the driver's extended
// initialisation was the one that answered.
constexpr std::uint8_t kInitFunction = 0x1C;
// A character the line will not take for this long is the CTS time-out.
constexpr unsigned kCtsTimeoutMs = 60000;
constexpr std::uint8_t kCtsTimeoutExit = 7;
constexpr std::uint8_t kCtrlBreakExit = 255;
constexpr std::uint8_t kCtrlC = 0x03;
// A lone ESC is a key when nothing follows it for this long.
constexpr unsigned kEscapeTimeMs = 50;
// Keys read ahead from the terminal are bounded, so a flood cannot grow them.
constexpr std::size_t kKeyQueueLimit = 256;

std::unique_ptr<Connection> connection;
std::unique_ptr<LocalTerminal> terminal;
KeyDecoder decoder;
// The scan code of an extended key whose #0 LocalReadKey has handed out.
int scan_to_deliver = -1;

// The caller's keys: UTF-8 made code page 437 (on a UTF-8 terminal), the
// terminal's key sequences taken whole and dropped, the rest in order.
KeyDecoder caller_decoder(KeySource::Caller);
Utf8ToCp437 caller_utf8;
std::deque<char> caller_keys;

// A caller is on a connection the door holds.
bool PortInUse() { return !Session.LocalMode && connection != nullptr; }

// Waits until the transmit buffer has room or is written out; a line that
// takes nothing for 60 seconds ends the door, one that is gone does not
// (the watch finds the lost carrier).
void MakeRoom() {
  if (connection->Flush(kCtsTimeoutMs)) return;
  if (connection->Carrier()) EndDoor(kCtsTimeoutExit);
}

// Reads what the sysop has typed into the decoder, giving a partial
// sequence its 50 ms to complete.
void PumpKeyboard() {
  if (terminal == nullptr) return;
  for (;;) {
    while (decoder.QueuedKeys() < kKeyQueueLimit && terminal->ByteAvail()) {
      int byte = terminal->ReadByte();
      if (byte < 0) break;
      decoder.Feed(static_cast<std::uint8_t>(byte));
    }
    if (!decoder.Pending() || decoder.HasKey()) return;
    int fd = terminal->InputDescriptor();
    TheClock().WaitReadable(std::span<const int>(&fd, 1), kEscapeTimeMs);
    if (!terminal->ByteAvail()) {
      decoder.Expire();
      return;
    }
  }
}

// Moves the caller's decoded keys to the queue; a terminal's key sequence
// (an arrow, a function key) is no character and goes no further.
void TakeCallerKeys() {
  while (caller_decoder.HasKey()) {
    DecodedKey key = caller_decoder.TakeKey();
    if (!key.extended) caller_keys.push_back(static_cast<char>(key.code));
  }
}

// One byte as the caller's terminal sent it.
void FeedCaller(std::uint8_t byte) {
  if (Console.Terminal == CallerTerminal::Utf8) {
    int character = caller_utf8.Feed(byte);
    if (character < 0) return;
    byte = static_cast<std::uint8_t>(character);
  }
  caller_decoder.Feed(byte);
  TakeCallerKeys();
}

// Reads what the caller has sent into the decoder until it gives a key,
// giving a partial key sequence the same 50 ms as the sysop's keyboard. What
// the caller typed beyond that key stays on the line.
void PumpCaller() {
  for (;;) {
    while (caller_keys.empty() && connection->CharAvail()) {
      int byte = connection->ReadChar();
      if (byte < 0) break;
      FeedCaller(static_cast<std::uint8_t>(byte));
    }
    if (!caller_decoder.Pending() || !caller_keys.empty()) return;
    int fd = connection->WaitDescriptor();
    TheClock().WaitReadable(std::span<const int>(&fd, 1), kEscapeTimeMs);
    if (!connection->CharAvail()) {
      caller_decoder.Expire();
      TakeCallerKeys();
      return;
    }
  }
}

// MX_TELNET=on (in any case): the BBS hands over a raw telnet socket.
bool TelnetRequested() {
  std::optional<std::string> setting = GetEnv("MX_TELNET");
  return setting && UpperCase(*setting).view() == "ON";
}

}  // namespace

bool ComOpen(std::string* why) {
  if (Session.LocalMode) {
    Console.FossilPresent = true;
    return true;
  }
  // From here on a hang-up or a kill from the BBS runs the exit path.
  InstallSignalHandlers();
  std::string setting = !Session.CallerLine.empty() ? Session.CallerLine.str() : GetEnv("MX_COMM").value_or("");
  std::string error;
  connection = OpenConnection(setting, Session.CommPort, TelnetRequested(), &error);
  Console.FossilInitFunction = kInitFunction;
  Console.FossilPresent = connection != nullptr;
  if (!Console.FossilPresent) DebugLog("ComOpen: " + Text(error));
  if (!Console.FossilPresent && why != nullptr) *why = error;
  if (Console.FossilPresent && !Session.OutputBuffers) ComSetFlowControl();
  return Console.FossilPresent;
}

void ComSetFlowControl() {
  if (PortInUse()) connection->SetFlowControl();
}

bool ComCharAvail() {
  if (!PortInUse()) return false;
  if (caller_keys.empty()) PumpCaller();
  return !caller_keys.empty();
}

char ComReadChar() {
  if (!PortInUse()) return '\0';
  for (;;) {
    PumpCaller();
    if (!caller_keys.empty()) break;
    int byte = connection->ReadChar();
    if (byte < 0) return '\0';
    FeedCaller(static_cast<std::uint8_t>(byte));
  }
  char key = caller_keys.front();
  caller_keys.pop_front();
  return key;
}

int ComReceiveByte(unsigned timeout_ms) {
  if (!PortInUse()) return -1;
  if (!connection->CharAvail()) {
    int fd = connection->WaitDescriptor();
    TheClock().WaitReadable(std::span<const int>(&fd, 1), timeout_ms);
    if (!connection->CharAvail()) return -1;
  }
  return connection->ReadChar();
}

void ComTypedAhead(std::string_view bytes) {
  for (char c : bytes) FeedCaller(static_cast<std::uint8_t>(c));
}

bool ComCarrier() { return !PortInUse() || connection->Carrier(); }

bool ComOutputEmpty() { return !PortInUse() || connection->OutputEmpty(); }

void ComSendChar(char c) {
  if (!PortInUse()) return;
  // The character joins what is queued, in order, buffered or not: the
  // transmit buffer leaves in one write when the door waits or it is full,
  // so a screen's line ends and clears do not cut it into writes of a byte.
  // The kernel's own queue is not waited for; on a network line that would
  // cost a round trip per character.
  while (!connection->SendChar(c)) MakeRoom();
}

std::uint16_t ComSendBlock(std::string_view text) {
  if (!PortInUse()) return static_cast<std::uint16_t>(text.size());
  std::size_t taken = connection->SendBlock(text.data(), text.size());
  if (taken < text.size()) {
    // The buffer is full: wait until it drains rather than let the caller
    // offer again at once, then take what fits.
    MakeRoom();
    taken += connection->SendBlock(text.data() + taken, text.size() - taken);
  }
  return static_cast<std::uint16_t>(taken);
}

void ComFlush() {
  if (PortInUse()) MakeRoom();
}

// A viewer on the spy socket types as the sysop does: its keys come after
// those of the terminal itself.
bool LocalKeyPressed() {
  if (scan_to_deliver >= 0) return true;
  if (!decoder.HasKey()) PumpKeyboard();
  if (decoder.HasKey()) return true;
  if (!ViewerKeyWaiting()) PumpViewers();
  return ViewerKeyWaiting();
}

char LocalReadKey() {
  if (scan_to_deliver >= 0) {
    char scan = static_cast<char>(scan_to_deliver);
    scan_to_deliver = -1;
    return scan;
  }
  if (!LocalKeyPressed() && terminal == nullptr && ViewerCount() == 0) return '\0';
  while (!LocalKeyPressed()) {
    std::array<int, 1 + 1 + kMaxViewers> descriptors;
    descriptors.fill(-1);
    descriptors[0] = KeyboardDescriptor();
    SpyDescriptors(std::span<int>(descriptors).subspan(1));
    BeforeBlock();
    TheClock().WaitReadable(descriptors, 1000);
  }
  DecodedKey key = decoder.HasKey() ? decoder.TakeKey() : TakeViewerKey();
  if (key.extended) {
    scan_to_deliver = key.code;
    return '\0';
  }
  // Ctrl-C on the sysop's keyboard is the Ctrl-Break of the DOS console.
  if (key.code == kCtrlC) EndDoor(kCtrlBreakExit);
  return static_cast<char>(key.code);
}

int ConnectionDescriptor() { return PortInUse() ? connection->WaitDescriptor() : -1; }

int KeyboardDescriptor() { return terminal != nullptr ? terminal->InputDescriptor() : -1; }

void ReleaseConnection() {
  if (connection != nullptr) connection->Release();
}

void UseConnection(std::unique_ptr<Connection> c) {
  connection = std::move(c);
  caller_decoder = KeyDecoder(KeySource::Caller);
  caller_utf8 = Utf8ToCp437();
  caller_keys.clear();
}
Connection* CurrentConnection() { return connection.get(); }
void UseLocalTerminal(std::unique_ptr<LocalTerminal> t) {
  terminal = std::move(t);
  decoder = KeyDecoder();
  scan_to_deliver = -1;
}
LocalTerminal* CurrentLocalTerminal() { return terminal.get(); }

}  // namespace console
}  // namespace vantrell
