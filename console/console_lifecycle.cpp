#include "console/console_lifecycle.h"

#include <memory>
#include <optional>
#include <string>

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

void StartConsole() {
  // From the first moment on, a hang-up or a termination request from the
  // BBS ends the door through its exit path, also in local mode.
  InstallSignalHandlers();
  std::string screen = GetEnv("MX_SCREEN").value_or("");
  CallerDevice caller = CallerDeviceOf(GetEnv("MX_COMM").value_or(""));
  UseLocalTerminal(OpenLocalTerminal(screen, caller.fd, caller.path));
  ForgetDrawnScreen();
  SetBeforeBlockHook(ConsoleBeforeBlock);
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
