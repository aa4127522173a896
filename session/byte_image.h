// Little-endian access to fixed-size binary records, byte by byte. Every
// offset is one the code fixed (a layout table's) into an image the code
// sized, so an access outside the image is a bug of ours and a broken check;
// it never leaves the buffer. Bytes from outside only ever fill an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "session/invariant.h"

namespace vantrell {
inline namespace session {

inline std::uint8_t ReadU8(std::span<const std::uint8_t> image, std::size_t offset) {
  VANTRELL_CHECK(offset < image.size());
  return image[offset];
}
inline std::uint16_t ReadU16(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint16_t>(ReadU8(image, offset) | (ReadU8(image, offset + 1) << 8));
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadU16(image, offset)) |
         (static_cast<std::uint32_t>(ReadU16(image, offset + 2)) << 16);
}
inline void WriteU8(std::span<std::uint8_t> image, std::size_t offset, std::uint8_t value) {
  VANTRELL_CHECK(offset < image.size());
  image[offset] = value;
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
  VANTRELL_CHECK(offset < image.size() && max < image.size() - offset);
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
  VANTRELL_CHECK(offset < image.size() && max < image.size() - offset);
  std::size_t length = text.size() < max ? text.size() : max;
  WriteU8(image, offset, static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i)
    WriteU8(image, offset + 1 + i, static_cast<std::uint8_t>(text[i]));
}

}  // namespace session
}  // namespace vantrell
