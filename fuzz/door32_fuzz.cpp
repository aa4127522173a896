// DOOR32.SYS, or bytes in its place: its node taken first, then GetDorinfo
// on any door32.sys, with and without a line the sysop names.
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "lifecycle/drop_file.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

// The first byte sets the debug log, the status rows and MX_COMM; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, file] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  Session.DebugOn = (flags & 1) != 0;
  Session.StatusLineOn = (flags & 2) != 0;
  if ((flags & 4) != 0)
    setenv("MX_COMM", "stdio", 1);
  else
    unsetenv("MX_COMM");
  RemoveScratchFile("DOOR.SYS");
  WriteScratchFile("door32.sys", file);
  RunReader([] {
    TakeDropFileNode("");
    GetDorinfo("");
  });
  // The host's node names the debug log once the file is read.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
    if (entry.path().extension() == ".MXD") std::filesystem::remove(entry.path(), ignored);
  unsetenv("MX_COMM");
  return 0;
}
