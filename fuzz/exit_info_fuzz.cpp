// EXITINFO.BBS both ways: a host record of any layout, of any contents, is
// converted to RA 2.00 at start and back at exit, with the RA 2.00 record
// changed in between as the door or the caller's BBS session might.
#include <cstdlib>
#include <string>

#include "exitinfo/convert_exit_info.h"
#include "exitinfo/exit_info_layouts.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

namespace {

constexpr std::string_view kExitInfo = "EXITINFO.BBS";

// The bytes repeated and cut to size; zeros when there are none.
std::string Fill(FuzzInput bytes, std::size_t size) {
  std::string image;
  while (!bytes.empty() && image.size() < size) image += AsText(bytes);
  image.resize(size);
  return image;
}

void SetEnvironment(std::string_view needed) {
  for (const char* name : {"QUICK", "SBBS"}) {
    if (needed == name)
      setenv(name, "1", 1);
    else
      unsetenv(name);
  }
}

}  // namespace

// The first byte picks the layout (low three bits, 6 and 7: a file of a size
// no layout has) and, with bit 3, an RA 2.00 record from the input's bytes
// read backwards for the way back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  Session.DebugOn = (flags & 16) != 0;
  for (const LayoutInfo& info : kLayouts) RemoveScratchFile(info.backup_name);

  std::size_t choice = flags & 7;
  std::size_t file_size = choice < kLayoutCount ? kLayouts[choice].size : rest.size();
  SetEnvironment(choice < kLayoutCount ? kLayouts[choice].environment : "");
  WriteScratchFile(kExitInfo, Fill(rest, file_size));

  bool started = false;
  RunReader([&] {
    ConvertExitInfo();
    started = true;
  });
  if (started && Session.ExitInfoConverted) {
    if (SizeOfFile(kExitInfo) != static_cast<std::int64_t>(kExitInfoRA200Size)) std::abort();
    if ((flags & 8) != 0) {
      std::string reversed(AsText(rest).rbegin(), AsText(rest).rend());
      WriteScratchFile(kExitInfo, Fill(FuzzInput(reinterpret_cast<const std::uint8_t*>(reversed.data()),
                                                 reversed.size()),
                                       kExitInfoRA200Size));
    }
    bool back = false;
    RunReader([&] {
      ConvertExitInfo();
      back = true;
    });
    if (back && SizeOfFile(kExitInfo) != static_cast<std::int64_t>(file_size)) std::abort();
  }
  RemoveScratchFile("DEBUG001.MXD");
  return 0;
}
