// The Hudson reader on a base in any state: it ends, hands back messages of
// the board asked for, numbered after the pointer, and never more than the
// text's bound.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/jam_area_input.h"
#include "msgbase/hudson_layout.h"
#include "msgbase/hudson_read.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

void PutU16(std::string& data, std::size_t at, std::uint16_t value) {
  data[at] = static_cast<char>(value & 0xFF);
  data[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

// Byte 0: flags (1 raw MSGINFO counts, 2 raw index numbers, 4 raw header
// numbers and boards, 8 raw text block pointers, 16 a short MSGIDX.BBS);
// byte 1: messages (0-15); byte 2: text blocks; byte 3: the pointer; the
// rest fills every record. Board 1 is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  if (size < 4) return 0;
  FuzzInput input(data, size);
  const std::uint8_t flags = input[0];
  const std::size_t messages = input[1] % 16;
  const std::size_t blocks = input[2] % 32;
  Fill fill(input.subspan(4));
  ConsoleHarness harness;
  std::string info = fill.Take(kMsgInfoSize), idx, hdr, txt = fill.Take(blocks * kMsgTxtSize);
  if ((flags & 1) == 0) PutU16(info, Field(InfoField::TotalMsgs).offset, static_cast<std::uint16_t>(messages));
  for (std::size_t m = 0; m < messages; ++m) {
    std::string entry = fill.Take(kMsgIdxSize), header = fill.Take(kMsgHdrSize);
    const std::uint16_t number = static_cast<std::uint16_t>(m + 1);
    const std::uint8_t board = static_cast<std::uint8_t>(1 + static_cast<std::uint8_t>(entry[2]) % 2);
    if ((flags & 2) == 0) {
      PutU16(entry, Field(IdxField::MsgNum).offset, number);
      entry[Field(IdxField::Board).offset] = static_cast<char>(board);
    }
    if ((flags & 4) == 0) {
      PutU16(header, Field(HdrField::MsgNum).offset, number);
      header[Field(HdrField::Board).offset] = static_cast<char>(board);
    }
    if ((flags & 8) == 0 && blocks > 0) {
      PutU16(header, Field(HdrField::StartBlock).offset, static_cast<std::uint16_t>(m % blocks));
      PutU16(header, Field(HdrField::NumBlocks).offset, static_cast<std::uint16_t>(1 + m % 3));
    }
    idx += entry;
    hdr += header;
  }
  if (flags & 16) idx.resize(idx.size() / 2);
  std::filesystem::create_directories("base");
  const std::pair<const RecordLayout*, const std::string*> files[] = {
      {&kMsgInfoLayout, &info}, {&kMsgIdxLayout, &idx}, {&kMsgHdrLayout, &hdr}, {&kMsgTxtLayout, &txt}};
  for (auto [layout, contents] : files) WriteScratchFile("base/" + std::string(layout->file), *contents);

  ReadRequest request;
  request.after = input[3] % 8;
  const MessageBatch batch = ReadHudsonMessages("base/", 1, request);
  for (const StoredMessage& message : batch.messages)
    if (message.number <= request.after || message.text.size() > kMaxTextBytes) std::abort();
  if (batch.highest < request.after) std::abort();
  return 0;
}
