// A JAM area as another program left it, in any state: a post either adds
// exactly one message (the index one record longer, the base header's
// counters one up and nothing else of it changed) or leaves the four files
// as they were. A post may first cut back a crash's leftovers, so the index
// is compared up to its whole records, and the active messages may have been
// counted again first.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/jam_area_input.h"
#include "msgbase/jam_post.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const char* ext : kJamExtensions) files[ext] = ReadScratchFile(std::string("area") + ext);
  return files;
}

// The messages not deleted among the index's records but its last: what a
// post that cut back a crash's leftover counts before it adds its own.
std::uint32_t ActiveBefore(const std::string& jhr, const std::string& jdx) {
  std::uint32_t active = 0;
  for (std::size_t at = 0; at + 16 <= jdx.size(); at += 8) {
    const std::uint32_t offset = U32(jdx, at + 4);
    if (U32(jdx, at) == 0xFFFFFFFFu && offset == 0xFFFFFFFFu) continue;
    if (std::size_t{offset} + 76 <= jhr.size() && (U32(jhr, offset + 52) & 0x80000000u) == 0) ++active;
  }
  return active;
}

}  // namespace

// The area as WriteFuzzedJamArea builds it; flag 32 of byte 0 makes it an
// echoed area.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  FuzzInput input(data, size);
  if (!WriteFuzzedJamArea(input)) return 0;
  const std::uint8_t flags = input[0];
  ConsoleHarness harness;

  OutgoingMessage message;
  message.WhoFrom = "Fuzz";
  message.WhoTo = "All";
  message.Subject = "A post into any area";
  message.Program = "Fuzz 1";
  message.Lines = {"one line\r", "two\r\n"};
  JamArea area;
  area.base = "area";
  area.echoed = (flags & 32) != 0;
  area.echomail_list = "echomail.jam";

  const std::map<std::string, std::string> before = Snapshot();
  std::uint16_t result = 0xFFFF;
  RunReader([&] { result = PostJamMsg(message, area); });
  const std::map<std::string, std::string> after = Snapshot();
  if (result == kJamPosted) {
    const std::string& old_jdx = before.at(".jdx");
    const std::string& new_jdx = after.at(".jdx");
    const std::size_t whole = old_jdx.size() / 8 * 8;
    if (new_jdx.size() != whole + 8 || new_jdx.compare(0, whole, old_jdx, 0, whole) != 0) std::abort();
    const std::string& old_jhr = before.at(".jhr");
    const std::string& new_jhr = after.at(".jhr");
    if (new_jhr.compare(0, 8, old_jhr, 0, 8) != 0 || new_jhr.compare(16, 1008, old_jhr, 16, 1008) != 0) std::abort();
    if (U32(new_jhr, 8) != U32(old_jhr, 8) + 1) std::abort();
    const std::uint32_t active = U32(new_jhr, 12);
    if (active != U32(old_jhr, 12) + 1 && active != ActiveBefore(new_jhr, new_jdx) + 1) std::abort();
    if (U32(new_jdx, whole + 4) + 76 > new_jhr.size()) std::abort();
    if (after.at(".jdt").size() < message.Lines.size()) std::abort();
  } else if (result != 0xFFFF && after != before) {
    std::abort();
  }
  std::filesystem::remove("echomail.jam");
  return 0;
}
