// Viewers on the spy socket: any bytes two viewers send become the sysop's
// keys through DoorGetKey, while a slow viewer falls behind and catches up;
// every viewer still attached ends with a picture equal to the local screen.
#include <cstdlib>
#include <memory>
#include <string>

#include "console/console_lifecycle.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/spy_screen.h"
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"
#include "tests/support/viewer_screen.h"

using namespace vantrell;

namespace {

// The viewer's picture shows the local screen (a NUL cell shows as a blank).
bool SamePicture(const FakeViewer& viewer, const LocalScreen& local) {
  ViewerScreen picture;
  picture.Feed(viewer.received);
  ScreenBuffer expected = local.Cells();
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      Cell cell = expected.At(row, column);
      if (cell.ch == 0) expected.Set(row, column, Cell{' ', cell.attr});
    }
  return picture.Cells() == expected && picture.Row() == local.Row() && picture.Column() == local.Column();
}

}  // namespace

// The first byte: bits 0-1 how the bytes are shared between the viewers,
// bits 2-7 how many bytes the slow one takes per offer (in 16s).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, bytes] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  harness.Remote(DisplayMode::Color);
  Session.MinutesLeft = 3;  // once the keys run out, the time limit ends the loop soon
  Session.StatusLineOn = true;
  auto socket = std::make_shared<FakeSpySocket>();
  UseSpyListener(std::make_unique<FakeSpyListener>(socket));
  auto quick = socket->Connect();
  auto slow = socket->Connect();
  std::string text = std::string(AsText(bytes));
  std::size_t cut = (flags & 3) == 0 ? text.size() : text.size() * (flags & 3) / 4;
  quick->keys = text.substr(0, cut);
  slow->keys = text.substr(cut);
  long per_offer = static_cast<long>(flags >> 2) * 16;
  // Each key is echoed, as the line editor does, so the screen keeps changing.
  RunReader([&] {
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      slow->room = per_offer;
      char key = DoorGetKey();
      DoorWrite(0, 7, 0, std::string(1, key));
    }
  });
  slow->room = -1;
  for (int draw = 0; draw < 3; ++draw) ConsoleBeforeBlock();
  for (const auto& viewer : {quick, slow})
    if (!viewer->dropped && !SamePicture(*viewer, harness.screen())) std::abort();
  StopSpy();
  return 0;
}
