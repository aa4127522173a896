// The door's main program: start-up, the caller's display mode, the title
// screen and the one-key main menu.
#pragma once

namespace vantrell {
inline namespace app {

// The command line the kit's start-up reads.
void SetCommandLine(int argc, const char* const* argv);
// The whole run, from the kit's start-up to the ending; for RunDoorProgram.
void VantrellProgram();
// The menu loop: menu.ans, then A, F, L, S in either case run their command
// and Q returns; every other key is ignored.
void MainMenu();

}  // namespace app
}  // namespace vantrell
