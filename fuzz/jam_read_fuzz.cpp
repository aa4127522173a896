// The JAM reader on an area in any state: it ends, keeps its bounds, hands
// back messages numbered after the pointer in rising order, and reads the
// same the second time.
#include <cstdlib>
#include <string>

#include "fuzz/jam_area_input.h"
#include "msgbase/jam_read.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// The messages' numbers and texts, to compare two runs.
std::string Summary(const MessageBatch& batch) {
  std::string out = std::to_string(batch.highest) + batch.error;
  for (const StoredMessage& message : batch.messages)
    out += "|" + std::to_string(message.number) + message.from + message.subject + message.text;
  return out;
}

}  // namespace

// The area as WriteFuzzedJamArea builds it; flag 32 of byte 0 reads from a
// pointer past the first message, and only messages to "sbl".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  FuzzInput input(data, size);
  if (!WriteFuzzedJamArea(input)) return 0;
  ConsoleHarness harness;
  ReadRequest request;
  request.limit = 5;
  if (input[0] & 32) {
    request.after = input[2];
    request.want = [](const StoredMessage& header) { return header.to == "sbl"; };
  }
  const MessageBatch batch = ReadJamMessages("area", request);
  std::uint32_t previous = request.after;
  for (const StoredMessage& message : batch.messages) {
    if (message.number <= previous || message.number > batch.highest) std::abort();
    if (message.text.size() > kMaxTextBytes) std::abort();
    previous = message.number;
  }
  if (batch.messages.size() > request.limit || batch.highest < request.after) std::abort();
  if (Summary(ReadJamMessages("area", request)) != Summary(batch)) std::abort();
  return 0;
}
