#include "console/console_lifecycle.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "console/caller_terminal.h"
#include "console/comm_port.h"
#include "console/screen_front_end.h"
#include "console/spy_screen.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace vantrell {
inline namespace console {

namespace {
// Below the door's 25 rows, so the shell's prompt does not land inside them.
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[25;1H\r\n";
}  // namespace

void ConsoleBeforeBlock() {
  ComFlush();
  DrawLocalScreen();
  DrawViewers();
}

// A terminal whose locale says nothing of its characters is asked, as a
// caller's is: a UTF-8 one gets glyphs, one that does not answer (or draws
// the probe wide) code page 437 as it is. Keys the sysop typed meanwhile are
// dropped: the door has not asked anything yet.
void AskSysopTerminal(LocalTerminal& terminal) {
  if (terminal.CharsetKnown()) return;
  auto receive = [&terminal](unsigned ms) {
    if (!terminal.ByteAvail()) {
      int fd = terminal.InputDescriptor();
      TheClock().WaitReadable(std::span<const int>(&fd, 1), ms);
    }
    return terminal.ReadByte();
  };
  std::string typed;
  int column = 0;
  terminal.SetUtf8(ProbeTerminal([&terminal](std::string_view bytes) { terminal.Write(bytes); }, receive, &typed,
                                 &column));
}

bool StartConsole(std::string* why) {
  // From the first moment on, a hang-up or a termination request from the
  // BBS ends the door through its exit path, also in local mode.
  InstallSignalHandlers();
  std::string screen = GetEnv("MX_SCREEN").value_or("");
  CallerDevice caller = CallerDeviceOf(GetEnv("MX_COMM").value_or(""));
  std::string error;
  UseLocalTerminal(OpenLocalTerminal(screen, caller.fd, caller.path, &error));
  if (!error.empty()) {
    if (why != nullptr) *why = error;
    return false;
  }
  if (LocalTerminal* terminal = CurrentLocalTerminal()) AskSysopTerminal(*terminal);
  ForgetDrawnScreen();
  SetBeforeBlockHook(ConsoleBeforeBlock);
  return true;
}

void StopConsole() {
  // The line's settings go back first; its last output leaves within a
  // bounded time or is dropped, so nothing here can end the door again.
  ReleaseConnection();
  ComFlush();
  DrawLocalScreen();
  // Viewers see the last picture; then the socket goes, whatever the ending.
  DrawViewers();
  StopSpy();
  if (LocalTerminal* terminal = CurrentLocalTerminal()) {
    terminal->Write(kLeaveScreen);
    terminal->Restore();
  }
  ForgetDrawnScreen();
}

}  // namespace console
}  // namespace vantrell
