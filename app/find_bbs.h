// The F command: one BBS found by its whole name and shown in full.
#pragma once

#include "session/bounded_text.h"

namespace vantrell {
inline namespace app {

void FindBbs();
// The first slot whose name equals name without regard to case; 0 when none.
int FindBbsSlot(std::string_view name);

}  // namespace app
}  // namespace vantrell
