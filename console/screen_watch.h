// Whether anyone can see the local screen: the one place that decides it.
// Pauses meant for a reader of the local screen and the idle wait's
// five-second steps, which only redraw the status rows, ask it. (A viewer
// that attaches gets the status rows drawn fresh by the spy front end.)
#pragma once

namespace vantrell {
inline namespace console {

// Someone can see the local screen: the sysop's terminal is there, or a
// viewer watches on the node's spy socket.
bool ScreenWatched();

}  // namespace console
}  // namespace vantrell
