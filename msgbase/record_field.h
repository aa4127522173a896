// A binary record described as data: each field's name, offset, size and
// kind, read by the small routines of each base's layout. All numbers are
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrell {
inline namespace msgbase {

// Byte, Word and Long are 8-, 16- and 32-bit unsigned; Bytes is a run of raw
// bytes (a signature, a reserved area).
enum class FieldKind : std::uint8_t { Byte, Word, Long, WordArray, PascalText, Bytes };

struct RecordField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;  // bytes; a text[n] field takes n + 1
  FieldKind kind;
};

struct RecordLayout {
  std::string_view file;  // the file name (or extension) as the base keeps it
  std::size_t record_size;
  std::span<const RecordField> fields;
};

// Each table covers its record without gaps or overlaps.
template <std::size_t N>
constexpr bool Contiguous(const RecordField (&fields)[N], std::size_t record_size) {
  std::size_t next = 0;
  for (const RecordField& field : fields) {
    if (field.offset != next) return false;
    next += field.size;
  }
  return next == record_size;
}

}  // namespace msgbase
}  // namespace vantrell
