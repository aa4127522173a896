// The key decoder: any terminal bytes, with the lone-ESC time running out at
// any point, become keys without loss or a key waiting forever; and the same
// bytes typed by the sysop or the caller go through DoorGetKey with its watch.
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"
#include "console/key_input.h"
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// Bytes the decoder may take as part of a longer key.
bool MayStartSequence(std::uint8_t byte) { return byte == 0x1B || byte == 0xE4 || byte == 0; }

void CheckDecoder(FuzzInput bytes, std::uint8_t flags) {
  KeyDecoder decoder;
  std::size_t keys = 0;
  bool plain = true;
  unsigned seed = flags;
  for (std::uint8_t byte : bytes) {
    plain = plain && !MayStartSequence(byte);
    decoder.Feed(byte);
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 8 == 0) decoder.Expire();
    while (decoder.HasKey()) {
      decoder.TakeKey();
      ++keys;
    }
  }
  decoder.Expire();
  while (decoder.HasKey()) {
    decoder.TakeKey();
    ++keys;
  }
  if (decoder.Pending() || keys > bytes.size()) std::abort();
  if (plain && keys != bytes.size()) std::abort();

  for (std::size_t at = 0; at < bytes.size(); ++at) {
    DecodedKey key;
    std::size_t length = 0;
    std::string_view rest = AsText(bytes.subspan(at));
    if (MatchKeySequence(rest, &key, &length) == KeyMatch::Complete && (length == 0 || length > rest.size()))
      std::abort();
  }
}

}  // namespace

// The first byte: bit 0 the caller types (else the sysop), bit 1 a caller in
// colour mode, the rest the seed of the expiry points.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, bytes] = SplitFlags(FuzzInput(data, size));
  CheckDecoder(bytes, flags);

  ConsoleHarness harness;
  harness.Remote((flags & 2) != 0 ? DisplayMode::Color : DisplayMode::Ascii);
  Session.MinutesLeft = 60;
  if ((flags & 1) != 0)
    harness.CallerTypes(AsText(bytes));
  else
    harness.SysopTypes(AsText(bytes));
  // Every key is read; the watch ends the door once the keys run out.
  RunReader([&] {
    for (std::size_t i = 0; i <= bytes.size(); ++i) DoorGetKey();
  });
  return 0;
}
