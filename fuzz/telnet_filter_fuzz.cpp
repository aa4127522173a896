// The telnet input filter: any bytes, cut into reads of any sizes, give the
// same data as one read, and never more bytes than came in.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/telnet_filter.h"

using namespace vantrell;

// The first byte seeds the read sizes (1 to 16 bytes each).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  std::string_view bytes = AsText(rest);

  TelnetFilter whole;
  std::string at_once;
  whole.Receive(bytes, &at_once);
  if (at_once.size() > bytes.size()) std::abort();

  TelnetFilter pieces;
  std::string in_reads;
  unsigned seed = flags;
  for (std::size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 1 + (seed >> 16) % 16;
    pieces.Receive(bytes.substr(at, length), &in_reads);
    at += length;
  }
  if (in_reads != at_once) std::abort();
  return 0;
}
