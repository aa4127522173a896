// The local screen's front end: what the local terminal shows, kept beside the
// cell buffer, and the renderer's bytes for the difference written to it.
#pragma once

namespace vantrell {
inline namespace console {

// Draws the changed cells on the local terminal (if any); run before every
// blocking wait and at exit.
void DrawLocalScreen();
// The terminal's content is unknown (a new terminal): the next draw is whole.
void ForgetDrawnScreen();

}  // namespace console
}  // namespace vantrell
