// What a board sends the probe: the telnet and cursor answers are the same
// however the reads cut the bytes, stay few, and the greeting made of them
// holds no control character or escape sequence.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "probe/greeting_reader.h"
#include "probe/greeting_text.h"
#include "probe/signatures.h"

using namespace vantrell;

namespace {

// A control byte, DEL, or a C1 control in UTF-8 (C2 80 to C2 9F).
bool HoldsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

}  // namespace

// The first byte seeds the read sizes (1 to 16 bytes each) and the bound.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  const std::string_view bytes = AsText(rest);
  const std::size_t bound = 64 + (flags & 0x0F) * 256;

  TelnetGreetingReader whole(bound);
  const std::string answer = whole.Receive(bytes);
  if (whole.Data().size() > bound || whole.Received() > bound) std::abort();
  // Each option answered a few times, each cursor request a few: never
  // more than a fixed amount whatever the board sends.
  if (answer.size() > 256 * 4 * 12 + 4 * 10 + 16 * 8) std::abort();

  TelnetGreetingReader pieces(bound);
  std::string answer_in_reads;
  unsigned seed = flags;
  for (std::size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 1 + (seed >> 16) % 16;
    answer_in_reads += pieces.Receive(bytes.substr(at, length));
    at += length;
  }
  if (answer_in_reads != answer || pieces.Data() != whole.Data()) std::abort();

  const std::string text = SafeGreetingText(whole.Data());
  if (HoldsControl(text) || text.find('\x1b') != std::string::npos) std::abort();
  for (const std::string& line : GreetingLines(text))
    if (line.empty() || line.size() > 80 * 4 || line.find('\n') != std::string::npos) std::abort();
  RecogniseSoftware(text, TelnetSignatures());

  SshIdentificationReader ssh;
  ssh.Receive(bytes);
  if (ssh.Data().size() > SshIdentificationReader::kBound || ssh.Identification().size() > 255) std::abort();
  if (HoldsControl(SafeGreetingText(ssh.Identification()))) std::abort();
  return 0;
}
