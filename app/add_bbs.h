// The A command: the full-screen form for a new BBS, its confirmation, the
// announcement and the save.
#pragma once

namespace vantrell {
inline namespace app {

void AddBbs();

}  // namespace app
}  // namespace vantrell
