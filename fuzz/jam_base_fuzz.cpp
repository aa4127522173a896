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

#include "fuzz/fuzz_support.h"
#include "msgbase/jam_post.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

constexpr const char* kExtensions[] = {".jhr", ".jdt", ".jdx", ".jlr"};

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const char* ext : kExtensions) files[ext] = ReadScratchFile(std::string("area") + ext);
  return files;
}

std::uint32_t U32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
  return value;
}
void PutU32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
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

// Bytes taken one after another from the fuzzer's fill, zero when it is empty.
class Fill {
 public:
  explicit Fill(FuzzInput bytes) : bytes_(bytes) {}
  char Next() { return bytes_.empty() ? '\0' : static_cast<char>(bytes_[at_++ % bytes_.size()]); }
  std::string Take(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += Next();
    return out;
  }

 private:
  FuzzInput bytes_;
  std::size_t at_ = 0;
};

}  // namespace

// Byte 0: flags (1 raw base header, 2 raw message signatures, 4 raw index
// offsets, 8 a torn index record, 16 a tail after the last header, 32 an
// echoed area); byte 1: messages (0-7); byte 2: text bytes per message;
// byte 3: subfield bytes per message; the rest fills every field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  if (size < 4) return 0;
  FuzzInput input(data, size);
  const std::uint8_t flags = input[0];
  const std::size_t messages = input[1] % 8;
  const std::size_t text_each = input[2];
  const std::size_t subfields_each = input[3] % 128;
  Fill fill(input.subspan(4));
  ConsoleHarness harness;

  std::string jhr = fill.Take(1024), jdt, jdx;
  if ((flags & 1) == 0) {
    jhr.replace(0, 4, std::string("JAM\0", 4));
    PutU32(jhr, 12, U32(jhr, 12) % (messages + 2));  // ActiveMsgs near the truth
    PutU32(jhr, 20, U32(jhr, 20) % 1000);
    jhr.replace(24, 1000, std::string(1000, '\0'));
  }
  for (std::size_t m = 0; m < messages; ++m) {
    const std::uint32_t offset = static_cast<std::uint32_t>(jhr.size());
    std::string header = fill.Take(76);
    if ((flags & 2) == 0) header.replace(0, 4, std::string("JAM\0", 4));
    PutU32(header, 8, static_cast<std::uint32_t>(subfields_each));
    PutU32(header, 60, static_cast<std::uint32_t>(jdt.size()));
    PutU32(header, 64, static_cast<std::uint32_t>(text_each));
    jhr += header + fill.Take(subfields_each);
    jdt += fill.Take(text_each);
    std::string record = fill.Take(8);
    if ((flags & 4) == 0) PutU32(record, 4, offset);
    jdx += record;
  }
  if (flags & 8) jdx += fill.Take(3);
  if (flags & 16) jhr += fill.Take(100);
  const std::string contents[] = {jhr, jdt, jdx, ""};
  for (std::size_t f = 0; f < 4; ++f) WriteScratchFile(std::string("area") + kExtensions[f], contents[f]);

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
