// STUB: the line editor arrives with the key-input work.
#include "console/line_editor.h"

#include "session/door_session.h"

void DoorReadLine(Text& Result, std::uint16_t) { Result.clear(); }
char AskDisplayMode() {
  Session.DisplayMode = DisplayMode::Color;
  return 'C';
}
