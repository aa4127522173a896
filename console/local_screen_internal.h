// The process-wide local screen itself, for the console's own routines only
// (the test support reaches it too); the rest of the door changes the screen
// through the console's functions.
#pragma once

#include "console/local_screen.h"

namespace vantrell {
inline namespace console {

// The process-wide local screen.
LocalScreen& Local();

}  // namespace console
}  // namespace vantrell
