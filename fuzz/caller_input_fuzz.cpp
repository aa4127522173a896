// What a caller's terminal sends: UTF-8 typing to code page 437, the probe's
// answer among typed keys, and both on the way through DoorGetKey. Nothing
// crashes or hangs, no decoded text is longer than what came in, and what a
// UTF-8 terminal would type for the decoded text decodes to it again.
#include <cstdlib>
#include <string>

#include "console/caller_terminal.h"
#include "console/console_state.h"
#include "console/key_input.h"
#include "fuzz/fuzz_support.h"
#include "session/code_page_437.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

std::string Decode(std::string_view bytes) {
  Utf8ToCp437 decoder;
  std::string out;
  for (char c : bytes) {
    int character = decoder.Feed(static_cast<std::uint8_t>(c));
    if (character < -1 || character > 0xFF) std::abort();
    if (character >= 0) out.push_back(static_cast<char>(character));
  }
  return out;
}

// The decoded text as a UTF-8 terminal would type it.
std::string Typed(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80)
      out.push_back(c);
    else
      AppendCp437AsUtf8(out, byte);
  }
  return out;
}

void CheckDecoder(std::string_view bytes) {
  std::string decoded = Decode(bytes);
  if (decoded.size() > bytes.size()) std::abort();
  if (Decode(Typed(decoded)) != decoded) std::abort();
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  if (ascii && decoded != bytes) std::abort();
}

void CheckProbeReader(std::string_view bytes) {
  ProbeAnswer answer = ReadProbeAnswer(bytes);
  if (answer.typed.size() > bytes.size() || answer.column < 0 || answer.column > 999) std::abort();
}

}  // namespace

// The first byte: bit 0 a UTF-8 caller (else a BBS terminal), bit 1 the
// bytes are what the terminal sends while the probe waits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  std::string_view bytes = AsText(rest);
  CheckDecoder(bytes);
  CheckProbeReader(bytes);

  ConsoleHarness harness;
  harness.Remote(DisplayMode::Color);
  Session.MinutesLeft = 60;
  Console.Terminal = (flags & 1) != 0 ? CallerTerminal::Utf8 : CallerTerminal::Bbs;
  harness.CallerTypes(bytes);
  // Every key is read; the watch ends the door once the keys run out.
  RunReader([&] {
    if ((flags & 2) != 0) DetectCallerTerminal();
    for (std::size_t i = 0; i <= bytes.size(); ++i) DoorGetKey();
  });
  return 0;
}
