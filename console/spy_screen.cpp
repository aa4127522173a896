#include "console/spy_screen.h"

#include <string>
#include <utility>
#include <vector>

#include "console/local_screen_internal.h"
#include "console/screen_renderer.h"
#include "console/status_line.h"
#include "platform/clock.h"
#include "platform/spy_socket.h"
#include "session/debug_log.h"
#include "session/door_session.h"

namespace vantrell {
inline namespace console {

namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;
// Keys decoded from one viewer and not taken yet, at most; past it the rest
// stays in its socket.
constexpr std::size_t kViewerKeyLimit = 256;
// A lone ESC is a key when nothing follows it for this long.
constexpr unsigned kEscapeTimeMs = 50;

struct Viewer {
  std::unique_ptr<ViewerLink> link;
  TerminalPicture shown;  // what its terminal shows once the backlog is out
  std::string backlog;    // rendered, not yet taken by its socket
  bool redraw = false;    // it fell behind: drawn whole once the backlog is out
  int stalled_since = -1; // second of the day its socket last took nothing; -1: not stalled
  KeyDecoder keys;
};

std::unique_ptr<SpyListener> listener;
std::vector<Viewer> viewers;
std::string published_status;

// The second of the day on the door's clock.
int SecondOfDay() {
  TimeOfDay now = TheClock().Now();
  return (now.hour * 60 + now.minute) * 60 + now.second;
}

// What the local screen shows, as the renderer wants it.
TerminalPicture LocalPicture() {
  return TerminalPicture{Local().Cells(), Local().Row(), Local().Column(), Local().Beeps(), true};
}

// The node's line in the listing: caller, minutes left, since when.
std::string StatusText() {
  return "Caller: " + Session.UserName.str() + "\nMinutes: " + std::to_string(Session.MinutesLeft) +
         "\nSince: " + Session.StartDate.str() + " " + Session.StartTime.str() + "\n";
}

// The status file follows the session; written only when it changed.
void PublishStatus() {
  std::string status = StatusText();
  if (status == published_status) return;
  listener->PublishStatus(status);
  published_status = std::move(status);
}

// Takes every viewer waiting to attach; past the limit one is let in and
// closed at once, so it learns it is not watching.
void AcceptViewers() {
  while (std::unique_ptr<ViewerLink> link = listener->Accept()) {
    if (viewers.size() >= kMaxViewers) continue;
    Viewer viewer;
    viewer.link = std::move(link);
    // Nothing drawn yet; bells rung before it came are not rung again.
    viewer.shown.beeps = Local().Beeps();
    viewers.push_back(std::move(viewer));
    // The status rows may not have been drawn while nobody watched.
    if (Session.StatusLineOn) DrawStatusLine();
  }
}

// Offers the backlog in one write; false when the viewer is gone or has
// taken nothing for too long.
bool SendBacklog(Viewer& viewer) {
  if (viewer.backlog.empty()) return true;
  long taken = viewer.link->Send(viewer.backlog);
  if (taken < 0) return false;
  viewer.backlog.erase(0, static_cast<std::size_t>(taken));
  if (taken > 0 || viewer.backlog.empty()) {
    viewer.stalled_since = -1;
    return true;
  }
  int now = SecondOfDay();
  if (viewer.stalled_since < 0) viewer.stalled_since = now;
  return (now - viewer.stalled_since + kSecondsPerDay) % kSecondsPerDay < kViewerStallSeconds;
}

// Brings one viewer's picture up to the wanted one; false when it must go.
bool DrawViewer(Viewer& viewer, const TerminalPicture& wanted) {
  if (viewer.redraw && viewer.backlog.empty()) {
    viewer.shown = TerminalPicture{};
    viewer.shown.beeps = wanted.beeps;
    viewer.redraw = false;
  }
  if (!viewer.redraw) {
    std::string bytes = RenderScreen(viewer.shown, wanted, true);
    if (viewer.backlog.size() + bytes.size() > kViewerBacklogLimit) {
      viewer.redraw = true;  // this change set is skipped: a whole picture follows
    } else {
      viewer.backlog += bytes;
      viewer.shown = wanted;
    }
  }
  return SendBacklog(viewer);
}

// Reads what one viewer typed; false when it has left.
bool ReadViewer(Viewer& viewer) {
  char buffer[64];
  bool waited = false;
  for (;;) {
    long got = 0;
    while (viewer.keys.QueuedKeys() < kViewerKeyLimit &&
           (got = viewer.link->Receive(buffer, sizeof buffer)) > 0) {
      for (long i = 0; i < got; ++i) viewer.keys.Feed(static_cast<std::uint8_t>(buffer[i]));
    }
    if (got < 0) return false;
    if (!viewer.keys.Pending() || viewer.keys.HasKey()) return true;
    if (waited) {
      viewer.keys.Expire();
      return true;
    }
    int fd = viewer.link->Descriptor();
    TheClock().WaitReadable(std::span<const int>(&fd, 1), kEscapeTimeMs);
    waited = true;
  }
}

// Runs step on every viewer, dropping those for which it says false.
template <typename Step>
void ForEachViewer(Step step) {
  for (std::size_t i = 0; i < viewers.size();) {
    if (step(viewers[i]))
      ++i;
    else
      viewers.erase(viewers.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

void StartSpy(std::string_view directory, std::string_view node_text) {
  StopSpy();
  if (directory.empty()) return;
  std::string node = SpyNodeName(node_text);
  SpyOpening result = SpyOpening::Failed;
  std::string error;
  listener = ListenForViewers(directory, node, &result, &error);
  if (listener != nullptr) {
    DebugLog(("Spy listening on " + SpySocketPath(directory, node)).c_str());
    PublishStatus();
    return;
  }
  if (result == SpyOpening::NodeRunning)
    DebugLog(("Spy off: node " + node + " already runs here (" + error + ")").c_str());
  else
    DebugLog(("Spy off: " + error).c_str());
}

void StopSpy() {
  viewers.clear();
  listener.reset();
  published_status.clear();
}

void UseSpyListener(std::unique_ptr<SpyListener> fake) {
  StopSpy();
  listener = std::move(fake);
}

bool SpyOn() { return listener != nullptr; }
std::size_t ViewerCount() { return viewers.size(); }

void DrawViewers() {
  if (listener == nullptr) return;
  PublishStatus();
  AcceptViewers();
  if (viewers.empty()) return;
  const TerminalPicture wanted = LocalPicture();
  ForEachViewer([&](Viewer& viewer) { return DrawViewer(viewer, wanted); });
}

void PumpViewers() {
  if (listener == nullptr) return;
  AcceptViewers();
  ForEachViewer(ReadViewer);
}

bool ViewerKeyWaiting() {
  for (const Viewer& viewer : viewers)
    if (viewer.keys.HasKey()) return true;
  return false;
}

DecodedKey TakeViewerKey() {
  for (Viewer& viewer : viewers)
    if (viewer.keys.HasKey()) return viewer.keys.TakeKey();
  return DecodedKey{};
}

std::size_t SpyDescriptors(std::span<int> out) {
  std::size_t count = 0;
  if (listener == nullptr || out.empty()) return 0;
  out[count++] = listener->Descriptor();
  for (const Viewer& viewer : viewers)
    if (count < out.size()) out[count++] = viewer.link->Descriptor();
  return count;
}

std::size_t ViewersBehind(std::span<int> out) {
  std::size_t count = 0;
  for (const Viewer& viewer : viewers)
    if ((!viewer.backlog.empty() || viewer.redraw) && count < out.size()) out[count++] = viewer.link->Descriptor();
  return count;
}

}  // namespace console
}  // namespace vantrell
