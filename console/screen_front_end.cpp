/*
 * Keeps the sysop's terminal in step with the local screen by sending only what differs from the
 * picture last drawn.
 */
#include "console/screen_front_end.h"

#include <string>

#include "console/comm_port.h"
#include "console/local_screen_internal.h"
#include "console/screen_renderer.h"
#include "platform/terminal.h"

namespace vantrell {
inline namespace console {

namespace {
TerminalPicture drawn;  // what the local terminal shows now
}  // namespace

void DrawLocalScreen() {
  LocalTerminal* terminal = CurrentLocalTerminal();
  if (terminal == nullptr) return;
  TerminalPicture wanted{Local().Cells(), Local().Row(), Local().Column(), Local().Beeps(), true};
  std::string bytes = RenderScreen(drawn, wanted, terminal->Utf8());
  if (!bytes.empty()) terminal->Write(bytes);
  drawn = wanted;
}

// A default picture has known false, so the next draw clears the terminal and repaints every cell.
void ForgetDrawnScreen() { drawn = TerminalPicture{}; }

}  // namespace console
}  // namespace vantrell
