// The six EXITINFO.BBS layouts: their constants, a record image of each, the
// table of where every carried field lies in each layout, and the two pure
// conversions (to the RA 2.00 layout and back) that the table drives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/door_session.h"

namespace vantrell {
inline namespace exitinfo {

// Declared in the order the conversion back tests the backups (RA 2.00 first,
// which has none); detection takes the first layout whose size and environment
// fit, so QBBS 2.75 is taken before SuperBBS 1.17.
enum class ExitInfoLayout : std::uint8_t { RA200, RA110, QBBS275, QBBS276, QBBS280, SBBS117 };

constexpr std::size_t kLayoutCount = 6;
constexpr std::size_t kForeignLayoutCount = 5;

// The constants of one layout.
struct LayoutInfo {
  ExitInfoLayout layout;
  BbsType host_kind;
  std::size_t size;
  std::string_view label;          // FormatLabel in the log texts
  std::string_view backup_name;    // as it is created
  std::string_view backup_test;    // as it is tested and removed at exit
  std::string_view backup_open;    // as it is opened at exit
  std::string_view environment;    // must be set and not empty ("" for none)
  std::string_view found_text;     // logged when the layout is recognised
  std::string_view after_text;     // logged after the flags are set ("" for none)
  std::string_view create_verb;    // the words between the error number and the name
  std::int32_t external_logoff;    // offset written 0 on the way back, or -1
};

extern const std::array<LayoutInfo, kLayoutCount> kLayouts;
const LayoutInfo& InfoOf(ExitInfoLayout layout);
bool IsForeign(ExitInfoLayout layout);

// One record of one layout: exactly the layout's size, all bytes 0 at first.
// Typed little-endian access; no access ever leaves the image.
class ExitInfoRecord {
 public:
  explicit ExitInfoRecord(ExitInfoLayout layout);

  ExitInfoLayout Layout() const { return layout_; }
  std::size_t Size() const { return bytes_.size(); }
  std::span<std::uint8_t> Bytes() { return bytes_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  std::uint32_t Unsigned(std::size_t offset, std::size_t width) const;
  std::int32_t Signed(std::size_t offset, std::size_t width) const;
  void SetUnsigned(std::size_t offset, std::size_t width, std::uint32_t value);
  std::string TextAt(std::size_t offset, std::size_t max) const;
  void SetText(std::size_t offset, std::size_t max, std::string_view text);

  friend bool operator==(const ExitInfoRecord&, const ExitInfoRecord&) = default;

 private:
  ExitInfoLayout layout_;
  std::vector<std::uint8_t> bytes_;
};

// How an RA 2.00 field is held.
enum class FieldKind : std::uint8_t {
  Integer,     // width 1, 2 or 4 bytes
  PascalText,  // text[width]: a length byte and width characters
  Block,       // width bytes carried whole
};

// How a foreign layout holds a field, if at all.
enum class Rule : std::uint8_t {
  Absent,
  Carried,          // both ways; a narrower integer widens with zero extension
  SignExtended,     // both ways; a narrower integer widens with sign extension
  InOnly,           // into RA 2.00 only, carried as is
  PasswordCrc,      // into RA 2.00 only: the CRC of the text[15] at the offset
  SexBit,           // bit 6 of the Attributes1 byte at the offset, both ways
  SexBitBackOnly,   // the same, applied only on the way back
  PackedBirthDate,  // a DOS packed date and time at the offset
};

struct ForeignPlace {
  Rule rule = Rule::Absent;
  std::uint16_t offset = 0;
  std::uint8_t width = 0;  // 0: as in RA 2.00
  std::uint8_t count = 0;  // list entries; 0: as in RA 2.00
};

// One row of the correspondence table. A list field has count entries, each
// one width wide (a text[width] list lies width + 1 bytes apart).
struct FieldRow {
  std::string_view name;
  std::uint16_t offset;
  FieldKind kind;
  std::uint8_t width;
  std::uint8_t count;
  std::array<ForeignPlace, kForeignLayoutCount> places;  // RA 1.10 ... SuperBBS 1.17
};

// The rows in the order they are applied: FullName before Handle, and
// Attributes1 before Sex, because both pairs share a place abroad.
extern const std::vector<FieldRow> kFieldTable;

const ForeignPlace& PlaceIn(const FieldRow& row, ExitInfoLayout layout);

// RA 2.00 fields that are read but never converted on their own: TotalCalls
// lies inside the SystemInfo block, which is carried whole, and no other
// layout holds the address lines.
extern const std::vector<FieldRow> kUnconvertedFields;

// The RA 2.00 field of this name, from either table; names are the code's
// own, so one in neither table is a broken check.
const FieldRow& Ra200Field(std::string_view name);

// Bytes one field takes in a record: [offset, offset + length).
struct ByteRange {
  std::size_t offset;
  std::size_t length;
};
ByteRange Ra200Range(const FieldRow& row);
// Empty (length 0) when the layout does not hold the field.
ByteRange ForeignRange(const FieldRow& row, ExitInfoLayout layout);

// The BirthDate text of a DOS packed date and time ("MM-DD-YY").
std::string BirthDateText(std::uint32_t packed);
// The packed form of a "MM-DD-YY" text; the time half is 0.
std::uint32_t PackedBirthDate(std::string_view text);

// A new RA 2.00 record built from a foreign one.
ExitInfoRecord ToRA200(const ExitInfoRecord& foreign);
// Carries the values of an RA 2.00 record into the host's saved record.
void BackFromRA200(const ExitInfoRecord& ra200, ExitInfoRecord& foreign);

}  // namespace exitinfo
}  // namespace vantrell
