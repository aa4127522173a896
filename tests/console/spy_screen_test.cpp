// Viewers of the local screen on the spy socket: the picture they rebuild,
// one write per change set, their keys as the sysop's, and viewers that fall
// behind or leave.
#include "console/spy_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/comm_port.h"
#include "console/console_lifecycle.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/screen_watch.h"
#include "console/status_line.h"
#include "session/door_exit.h"
#include "tests/support/console_harness.h"
#include "tests/support/viewer_screen.h"

using namespace vantrell;

namespace {

class SpyScreenTest : public ConsoleTest {
 protected:
  void SetUp() override {
    socket = std::make_shared<FakeSpySocket>();
    UseSpyListener(std::make_unique<FakeSpyListener>(socket));
    Session.UserName = "ANN SMITH";
    Session.MinutesLeft = 30;
  }
  void TearDown() override { StopSpy(); }

  // Some of everything the local screen holds: colours, blink, code page 437
  // glyphs, the status rows.
  static void DrawASession() {
    DoorClearScreen();
    DoorWriteLn(1, 14, 0, "Welcome to the list");
    DoorWrite(0, 12 + 16, 0, "blinking red ");
    FastWrite(1, 10, 0x4F, "\xC9\xCD\xCD\xBB \x01 \xB0\xB1\xB2");
    Session.StatusLineOn = true;
    DrawStatusLine();
  }

  // What the viewer's terminal shows after everything it received.
  static ViewerScreen Picture(const FakeViewer& viewer) {
    ViewerScreen screen;
    screen.Feed(viewer.received);
    return screen;
  }

  static ScreenPosition CursorOf(const ViewerScreen& screen) { return {screen.Row(), screen.Column()}; }

  std::shared_ptr<FakeSpySocket> socket;
};

TEST_F(SpyScreenTest, AViewerAttachedMidSessionSeesTheWholeScreenThenEachChangeInOneWrite) {
  DrawASession();
  ConsoleBeforeBlock();
  auto viewer = socket->Connect();
  ConsoleBeforeBlock();
  EXPECT_EQ(Picture(*viewer).Cells(), harness.screen().Cells());
  EXPECT_EQ(CursorOf(Picture(*viewer)), harness.Cursor());
  EXPECT_EQ(viewer->sends, 1);

  // A change set of many writes (a scroll among them) leaves in one write.
  for (int line = 0; line < 30; ++line) DoorWriteLn(0, 10, 0, "line " + std::to_string(line));
  DoorWrite(0, 11, 0, "\x9B more");
  ConsoleBeforeBlock();
  EXPECT_EQ(viewer->sends, 2);
  EXPECT_EQ(Picture(*viewer).Cells(), harness.screen().Cells());
  EXPECT_EQ(CursorOf(Picture(*viewer)), harness.Cursor());

  // Nothing changed: nothing is sent.
  ConsoleBeforeBlock();
  EXPECT_EQ(viewer->sends, 2);
}

TEST_F(SpyScreenTest, AViewersKeysAreTheSysopsKeys) {
  UseLocalTerminal(nullptr);  // a door with no screen of its own
  Session.BbsName = "THE LIST BBS";
  BuildStatusTexts();
  Session.StatusLineOn = true;
  EXPECT_FALSE(ScreenWatched());
  auto viewer = socket->Connect();
  viewer->keys = "\x1bOQx";  // F2, then an ordinary key
  EXPECT_EQ(DoorGetKey(), 'x');
  EXPECT_TRUE(ScreenWatched());
  EXPECT_EQ(Console.StatusPage, 2);
  EXPECT_EQ(harness.RowText(24), " BBS Name:   The List Bbs");

  // A lone ESC is a key after its 50 ms, as on the local keyboard.
  viewer->keys = "\x1b";
  EXPECT_EQ(DoorGetKey(), '\x1b');

  viewer->keys = "\x03";  // Ctrl-C: the sysop's Ctrl-Break
  try {
    DoorGetKey();
    ADD_FAILURE() << "Ctrl-C from a viewer did not end the door";
  } catch (const DoorEnding& ending) {
    EXPECT_EQ(ending.code, 255);
  }
  // Nothing a viewer typed went to the caller.
  EXPECT_EQ(harness.Sent(), "");
}

TEST_F(SpyScreenTest, AViewerThatNeverReadsHoldsNothingUpAndIsRedrawnWhenItCatchesUp) {
  DrawASession();
  auto reader = socket->Connect();
  auto stuck = socket->Connect();
  stuck->room = 100;  // takes the start of the first picture, then nothing
  ConsoleBeforeBlock();
  constexpr int kChangeSets = 60;
  for (int set = 0; set < kChangeSets; ++set) {
    harness.screen().SetColors(set % 16, (set / 16) % 8);
    DoorClearScreen();
    for (int row = 1; row <= 23; ++row) DoorWriteLn(set % 8, 15, 0, std::string(79, static_cast<char>('A' + set % 26)));
    ConsoleBeforeBlock();
  }
  // One offer per change set to each, whether it took it or not.
  EXPECT_EQ(reader->sends, kChangeSets + 1);
  EXPECT_EQ(stuck->sends, kChangeSets + 1);
  EXPECT_EQ(stuck->received.size(), 100u);
  EXPECT_EQ(Picture(*reader).Cells(), harness.screen().Cells());

  // It reads again: what was queued goes, held to the bound although the
  // sixty change sets came to more, then the whole picture.
  stuck->room = -1;
  ConsoleBeforeBlock();
  EXPECT_GT(stuck->received.size(), 100u);
  EXPECT_LE(stuck->received.size() - 100, kViewerBacklogLimit);
  EXPECT_GT(reader->received.size(), kViewerBacklogLimit + 100);
  ConsoleBeforeBlock();
  EXPECT_EQ(Picture(*stuck).Cells(), harness.screen().Cells());
  EXPECT_EQ(CursorOf(Picture(*stuck)), harness.Cursor());

  // Stuck for a minute: dropped; the other stays.
  stuck->room = 0;
  DoorWrite(0, 7, 0, "x");
  ConsoleBeforeBlock();
  harness.clock().Advance(61 * 1000);
  DoorWrite(0, 7, 0, "y");
  ConsoleBeforeBlock();
  EXPECT_EQ(ViewerCount(), 1u);
  EXPECT_EQ(Picture(*reader).Cells(), harness.screen().Cells());
}

TEST_F(SpyScreenTest, ViewersComeAndGoAndTheNodeIsListedAsItRuns) {
  ConsoleBeforeBlock();
  EXPECT_NE(socket->status.find("Caller: ANN SMITH\nMinutes: 30\n"), std::string::npos) << socket->status;
  int publishes = socket->publishes;
  ConsoleBeforeBlock();
  EXPECT_EQ(socket->publishes, publishes);  // unchanged, not written again
  Session.MinutesLeft = 29;
  ConsoleBeforeBlock();
  EXPECT_NE(socket->status.find("Minutes: 29\n"), std::string::npos);

  std::shared_ptr<FakeViewer> viewers[kMaxViewers + 1];
  for (auto& viewer : viewers) viewer = socket->Connect();
  ConsoleBeforeBlock();
  EXPECT_EQ(ViewerCount(), kMaxViewers);
  EXPECT_EQ(viewers[kMaxViewers]->sends, 0);  // turned away

  viewers[0]->gone = true;
  EXPECT_FALSE(LocalKeyPressed());
  EXPECT_EQ(ViewerCount(), kMaxViewers - 1);

  StopConsole();
  EXPECT_TRUE(socket->removed);
  EXPECT_FALSE(SpyOn());
}

}  // namespace
