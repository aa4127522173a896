// Display files with their codes: ShowFile on any file, for a caller in each
// display mode, with EXITINFO.BBS values taken from the same bytes.
#include <string>

#include "console/display_file.h"
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

constexpr DisplayMode kModes[] = {DisplayMode::Ascii, DisplayMode::Color, DisplayMode::Mono, DisplayMode::Color};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, file] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  if ((flags & 1) != 0) {
    harness.Remote(kModes[(flags >> 1) & 3]);
  } else {
    harness.LocalOnly(kModes[(flags >> 1) & 3]);
  }
  Session.StatusLineOn = (flags & 8) != 0;
  Session.UseExitInfo = (flags & 16) != 0;
  Session.UserName = "Fuzz Caller";
  Session.UserFirstName = "Fuzz";
  Session.BaudText = "2400 BAUD,N,8,1";
  // Enough Enter keys for the pauses of a short file; later pauses meet the
  // door's own inactivity watch.
  harness.SysopTypes(std::string(16, '\r'));
  harness.CallerTypes(std::string(16, '\r'));

  // The file's bytes, repeated and cut to size, are the EXITINFO.BBS record,
  // so its length bytes and numbers come from the input too.
  std::string record;
  while (!file.empty() && record.size() < kExitInfoRA200Size) record += AsText(file);
  record.resize(kExitInfoRA200Size);
  WriteScratchFile("exitinfo.bbs", record);
  WriteScratchFile("FUZZ.ANS", file);

  RunReader([] { ShowFile("fuzz.ans", ""); });
  return 0;
}
