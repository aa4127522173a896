// EXITINFO.BBS both ways: a host record of any layout, of any contents, is
// converted to RA 2.00 at start and back at exit, with the RA 2.00 record
// changed in between as the door or the caller's BBS session might.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "exitinfo/convert_exit_info.h"
#include "exitinfo/exit_info_layouts.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

constexpr std::string_view kExitInfo = "EXITINFO.BBS";

// The bytes repeated and cut to size; zeros when there are none.
std::string Fill(FuzzInput bytes, std::size_t size) {
  std::string image;
  while (!bytes.empty() && image.size() < size) image += AsText(bytes);
  image.resize(size);
  return image;
}

// Every text the layout carries gets a length within its field, so the
// record is one a host could have written.
void MakeWellFormed(ExitInfoLayout layout, std::string& image) {
  for (const FieldRow& row : kFieldTable) {
    const ForeignPlace& place = PlaceIn(row, layout);
    if (row.kind != FieldKind::PascalText || place.rule == Rule::Absent || place.rule == Rule::PasswordCrc) continue;
    std::size_t width = place.width != 0 ? place.width : row.width;
    std::size_t count = std::max<std::size_t>(place.count != 0 ? place.count : row.count, 1);
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t at = place.offset + k * (width + 1);
      if (at < image.size() && static_cast<std::uint8_t>(image[at]) > width) image[at] = static_cast<char>(width);
    }
  }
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
// no layout has); bit 3 gives the way back an RA 2.00 record from the input's
// bytes read backwards; bit 5 makes the host's record well formed. A well
// formed record that nothing changed comes back as it was, less the
// external-logoff flag the way back clears.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  ConsoleHarness harness;
  Session.DebugOn = (flags & 16) != 0;
  for (const LayoutInfo& info : kLayouts) RemoveScratchFile(info.backup_name);

  std::size_t choice = flags & 7;
  std::size_t file_size = choice < kLayoutCount ? kLayouts[choice].size : rest.size();
  SetEnvironment(choice < kLayoutCount ? kLayouts[choice].environment : "");
  std::string host = Fill(rest, file_size);
  const bool well_formed = (flags & 32) != 0 && choice < kLayoutCount && IsForeign(kLayouts[choice].layout);
  if (well_formed) MakeWellFormed(kLayouts[choice].layout, host);
  WriteScratchFile(kExitInfo, host);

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
    if (back && well_formed && (flags & 8) == 0) {
      std::int32_t logoff = kLayouts[choice].external_logoff;
      if (logoff >= 0) host[static_cast<std::size_t>(logoff)] = '\0';
      std::string restored;
      if (ReadWholeFile(kExitInfo, &restored) != 0 || restored != host) std::abort();
    }
  }
  RemoveScratchFile("DEBUG001.MXD");
  return 0;
}
