// The A command: the full-screen form for a new BBS, its confirmation, the
// announcement and the save.
#pragma once

#include <string_view>

namespace vantrell::inline app {

void AddBbs();
// A modem speed is taken when its text lies between "0" and "99999" as
// texts compared by character code, both ends excluded.
bool SpeedAccepted(std::string_view speed);

}  // namespace vantrell::app
