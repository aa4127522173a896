// A JAM area as another program may have left it, built from the fuzzer's
// bytes: the structure mostly right (signatures, offsets, counts near the
// truth) so the programs under test get deep, each rule broken by a flag.
#pragma once

#include <string>

#include "fuzz/fuzz_support.h"

namespace vantrell {
inline namespace test_support {

inline std::uint32_t U32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
  return value;
}
inline void PutU32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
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

inline constexpr const char* kJamExtensions[] = {".jhr", ".jdt", ".jdx", ".jlr"};

// Writes the area "area" in the scratch directory. Byte 0: flags (1 raw
// base header, 2 raw message signatures, 4 raw index offsets, 8 a torn index
// record, 16 a tail after the last header; 32 is left to the target); byte
// 1: messages (0-7); byte 2: text bytes per message; byte 3: subfield bytes
// per message; the rest fills every field. False for an input too short.
inline bool WriteFuzzedJamArea(FuzzInput input) {
  if (input.size() < 4) return false;
  const std::uint8_t flags = input[0];
  const std::size_t messages = input[1] % 8;
  const std::size_t text_each = input[2];
  const std::size_t subfields_each = input[3] % 128;
  Fill fill(input.subspan(4));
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
  for (std::size_t f = 0; f < 4; ++f) WriteScratchFile(std::string("area") + kJamExtensions[f], contents[f]);
  return true;
}

}  // namespace test_support
}  // namespace vantrell
