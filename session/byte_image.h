// Little-endian access to fixed-size binary records, byte by byte. Reads
// outside the image give 0 and writes outside it are dropped, so no record
// access can ever leave its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrell::inline session {

inline std::uint8_t ReadU8(std::span<const std::uint8_t> image, std::size_t offset) {
  return offset < image.size() ? image[offset] : 0;
}
inline std::uint16_t ReadU16(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint16_t>(ReadU8(image, offset) | (ReadU8(image, offset + 1) << 8));
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadU16(image, offset)) |
         (static_cast<std::uint32_t>(ReadU16(image, offset + 2)) << 16);
}
inline void WriteU8(std::span<std::uint8_t> image, std::size_t offset, std::uint8_t value) {
  if (offset < image.size()) image[offset] = value;
}
inline void WriteU16(std::span<std::uint8_t> image, std::size_t offset, std::uint16_t value) {
  WriteU8(image, offset, static_cast<std::uint8_t>(value & 0xFF));
  WriteU8(image, offset + 1, static_cast<std::uint8_t>(value >> 8));
}
inline void WriteU32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
  WriteU16(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  WriteU16(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// A text[max] field: a length byte and max character positions. A length byte
// above max reads as max.
inline std::string ReadPascalText(std::span<const std::uint8_t> image, std::size_t offset,
                                  std::size_t max) {
  std::size_t length = ReadU8(image, offset);
  if (length > max) length = max;
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(ReadU8(image, offset + 1 + i)));
  return text;
}

// Stores the length byte and that many characters (cut to max); the
// positions behind the text keep what the record held.
inline void WritePascalText(std::span<std::uint8_t> image, std::size_t offset, std::size_t max,
                            std::string_view text) {
  std::size_t length = text.size() < max ? text.size() : max;
  WriteU8(image, offset, static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i)
    WriteU8(image, offset + 1 + i, static_cast<std::uint8_t>(text[i]));
}

}  // namespace vantrell::session
