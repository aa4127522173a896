// DOOR.SYS in any of its layouts, or none: GetDorinfo on any file.
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "lifecycle/drop_file.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

// The first byte sets the debug log and the status rows; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, file] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  Session.DebugOn = (flags & 1) != 0;
  Session.StatusLineOn = (flags & 2) != 0;
  WriteScratchFile("DOOR.SYS", file);
  RunReader([] { GetDorinfo(""); });
  RemoveScratchFile("DEBUG001.MXD");
  return 0;
}
