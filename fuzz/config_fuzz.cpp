// VANTRELL.CFG: ReadConfig on any file gives a board number, a drop-file
// path and a message base: a Hudson directory that ends in its separator
// (unless the setting fills the whole text, which keeps its first 255
// characters), or a JAM area's base path as written.
#include <cstdlib>

#include "app/config.h"
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  ConsoleHarness harness;
  WriteScratchFile("VANTRELL.CFG", FuzzInput(data, size));
  bool ended = true;
  RunReader([&] {
    ReadConfig();
    ended = false;
  });
  if (!ended && MsgBase.kind == MsgBaseKind::Hudson && !MsgBasePath.full() && MsgBasePath.back() != '/')
    std::abort();
  return 0;
}
