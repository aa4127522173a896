// Key input with the time and carrier watch.
#pragma once

namespace vantrell {
inline namespace console {

// The clock checks: five-second step, minute tick, carrier. May end the door.
void WatchTick();
// One key from either side, with the watch and the sysop keys.
char DoorGetKey();

}  // namespace console
}  // namespace vantrell
