// The local screen shown to viewers on the node's spy socket, and their keys
// taken as the sysop's own. Each viewer gets the whole screen when it
// attaches, then every change as the local renderer draws it, in one write
// per change set; a viewer that falls behind never holds the door up: its
// backlog is bounded, past the bound it is redrawn whole once it has caught
// up, and one that takes nothing for a minute is dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "console/key_decoder.h"

namespace vantrell {
inline namespace platform {
class SpyListener;
}  // namespace platform
}  // namespace vantrell

namespace vantrell {
inline namespace console {

// Most viewers of one node at once; one more is turned away.
constexpr std::size_t kMaxViewers = 8;
// Bytes rendered for a viewer and not yet taken by its socket, at most.
constexpr std::size_t kViewerBacklogLimit = 64 * 1024;
// A viewer whose socket takes nothing for this long is dropped.
constexpr int kViewerStallSeconds = 60;

// Listens for viewers of the node (its number, leading zeros dropped) in the
// spy directory; an empty directory leaves the spy off. What went wrong (a
// live door of the same node, a directory that is not private) goes to the
// debug log, and the door runs on without spy.
void StartSpy(std::string_view directory, std::string_view node_text);
// Viewers closed, the socket and the status file removed. Run at every ending.
void StopSpy();
// Tests install a fake listener (null: spy off).
void UseSpyListener(std::unique_ptr<SpyListener> listener);
bool SpyOn();
std::size_t ViewerCount();

// Each viewer's change set in one write, and the node's status file brought
// up to date; run where the local renderer draws (before every blocking wait
// and at exit).
void DrawViewers();

// Takes viewers waiting to attach and reads what the attached ones typed into
// their own decoders (a lone ESC given its 50 ms, as on the local keyboard).
void PumpViewers();
// A decoded key from a viewer is waiting.
bool ViewerKeyWaiting();
// The oldest key of the first viewer that has one.
DecodedKey TakeViewerKey();
// The descriptors the key wait polls for viewers: the listening socket and
// each viewer's; returns how many were put into out.
std::size_t SpyDescriptors(std::span<int> out);
// The descriptors of viewers whose picture is not all out yet: the wait wakes
// when one can take more, so a viewer that catches up is not left behind
// until the next step of the clock. A viewer whose socket stays full never
// wakes it.
std::size_t ViewersBehind(std::span<int> out);

}  // namespace console
}  // namespace vantrell
