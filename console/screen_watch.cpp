/*
 * Answers from present state alone: a spy viewer counts only once AcceptViewers has taken it.
 */
#include "console/screen_watch.h"

#include "console/comm_port.h"
#include "console/spy_screen.h"

namespace vantrell {
inline namespace console {

bool ScreenWatched() { return CurrentLocalTerminal() != nullptr || ViewerCount() > 0; }

}  // namespace console
}  // namespace vantrell
