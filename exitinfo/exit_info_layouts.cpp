/*
 * Converts a drop file record between the RA 2.00 layout and five host layouts, driven by one
 * table instead of code for each host. A row of kFieldTable gives a field's place in RA 2.00 and,
 * for each foreign layout, a rule with an offset. ToRA200 walks the rows to fill a new zeroed
 * record. BackFromRA200 walks the same rows the other way and writes into the host's own record,
 * so bytes that no rule carries back keep the host's values. Row order matters on the way back,
 * because two pairs of fields share a foreign place and the later row has the last word.
 */
#include "exitinfo/exit_info_layouts.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "session/byte_image.h"
#include "session/crc32.h"
#include "session/invariant.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace exitinfo {

// InfoOf indexes this array by enum value, so the entries must stand in the order of
// ExitInfoLayout. A swapped pair would give a record the wrong size without any message.
const std::array<LayoutInfo, kLayoutCount> kLayouts = {{
    {ExitInfoLayout::RA200, BbsType::RA200, kExitInfoRA200Size, "RA 2.00", "", "", "", "",
     "RA V2.00 Exitinfo.bbs - No Change Required", "Setting RA200 to TRUE", "", -1},
    {ExitInfoLayout::RA110, BbsType::RA110, 1493, "RA 1.10", "EXITINFO.110", "Exitinfo.110",
     "ExitInfo.110", "", "RA V1.10 Exitinfo.bbs found - Converting to RA 2.00", "",
     " Trying To Create ", -1},
    {ExitInfoLayout::QBBS275, BbsType::QBBS275, 644, "QBBS 2.75", "EXITINFO.275", "Exitinfo.275",
     "ExitInfo.275", "QUICK", "QBBS V2.75 Exitinfo.bbs found - Converting to RA 2.00", "",
     " Trying To Open ", -1},
    {ExitInfoLayout::QBBS276, BbsType::QBBS276, 702, "QBBS 2.76", "EXITINFO.276", "Exitinfo.276",
     "ExitInfo.276", "", "QBBS V2.76 Exitinfo.bbs found - Converting to RA 2.00",
     "QBBS276 := True;", " Trying To Open ", 700},
    {ExitInfoLayout::QBBS280, BbsType::QBBS280, 903, "QBBS 2.80", "EXITINFO.280", "Exitinfo.280",
     "ExitInfo.280", "", "QBBS V2.80 Exitinfo.bbs found - Converting to RA 2.00",
     "QBBS280 := True;", " Trying To Open ", 700},
    // Same size as QBBS 2.75; only the environment tells the two apart.
    {ExitInfoLayout::SBBS117, BbsType::SBBS117, 644, "SuperBBS 1.17", "EXITINFO.117",
     "Exitinfo.117", "ExitInfo.117", "SBBS",
     "SuperBBS V1.17 Exitinfo.bbs found - Converting to RA 2.00", "", " Trying To Open ", -1},
}};

// The index is not range checked; the argument must be one of the six declared values.
const LayoutInfo& InfoOf(ExitInfoLayout layout) { return kLayouts[static_cast<std::size_t>(layout)]; }

// A foreign layout is one with a column in the field table; RA 2.00 has none, being the table's
// reference side.
bool IsForeign(ExitInfoLayout layout) { return layout != ExitInfoLayout::RA200; }

namespace {

constexpr FieldKind kInt = FieldKind::Integer;
constexpr FieldKind kText = FieldKind::PascalText;
constexpr FieldKind kBlock = FieldKind::Block;

constexpr ForeignPlace kNo{};
// Same type and width as in RA 2.00.
constexpr ForeignPlace At(std::uint16_t offset) { return {Rule::Carried, offset, 0, 0}; }
// A narrower integer, widened with zero extension.
constexpr ForeignPlace Z(std::uint16_t offset, std::uint8_t width) {
  // The width is bytes for an integer and the maximum length for a text, which is why Short can
  // reuse this.
  return {Rule::Carried, offset, width, 0};
}
// A narrower integer, widened with sign extension.
constexpr ForeignPlace S(std::uint16_t offset, std::uint8_t width) {
  // The rule differs from Z on the way in alone; going back, both keep the low-order bytes.
  return {Rule::SignExtended, offset, width, 0};
}
// A text with a smaller maximum than in RA 2.00.
constexpr ForeignPlace Short(std::uint16_t offset, std::uint8_t max) { return Z(offset, max); }
// A list with its own number of entries.
constexpr ForeignPlace List(std::uint16_t offset, std::uint8_t count) {
  // A count below the RA 2.00 one limits both directions: List(455, 20) moves 20 of the 50
  // MenuStack entries and leaves the other 30 RA 2.00 entries empty.
  return {Rule::Carried, offset, 0, count};
}
// The text[15] password whose CRC RA 2.00 keeps.
constexpr ForeignPlace Crc(std::uint16_t offset) { return {Rule::PasswordCrc, offset, 15, 0}; }

}  // namespace

// Columns: RA 1.10, QBBS 2.75, QBBS 2.76, QBBS 2.80, SuperBBS 1.17.
const std::vector<FieldRow> kFieldTable = {
    {"LineSpeed", 0, kInt, 2, 1, {At(0), At(0), At(0), At(0), At(0)}},
    {"SystemInfo", 2, kBlock, 168, 1, {At(2), kNo, kNo, kNo, kNo}},
    {"TimeLog", 170, kBlock, 71, 1, {At(170), At(170), At(170), At(170), kNo}},
    {"FullName", 241, kText, 35, 1, {At(241), At(241), At(241), At(241), At(241)}},
    {"City", 277, kText, 25, 1, {At(277), At(277), At(277), At(277), At(277)}},
    // The QuickBBS and SuperBBS layouts hold one name: it fills both fields on
    // the way in, and on the way back Handle is written over FullName.
    {"Handle", 507, kText, 35, 1, {At(929), At(241), At(241), At(241), At(241)}},
    {"Comment", 543, kText, 80, 1, {At(965), kNo, kNo, kNo, kNo}},
    {"PasswordCrc", 624, kInt, 4, 1,
     {Crc(303), Crc(303), Crc(303), {Rule::InOnly, 305, 0, 0}, kNo}},
    {"DataPhone", 628, kText, 15, 1,
     {Short(319, 12), Short(319, 12), Short(319, 12), Short(319, 12), Short(319, 12)}},
    {"VoicePhone", 644, kText, 15, 1,
     {Short(332, 12), Short(332, 12), Short(332, 12), Short(332, 12), Short(332, 12)}},
    {"LastTime", 660, kText, 5, 1, {At(345), At(345), At(345), At(345), At(345)}},
    {"LastDate", 666, kText, 8, 1, {At(351), At(351), At(351), At(351), At(351)}},
    {"Attributes1", 675, kInt, 1, 1, {At(360), At(360), At(360), At(360), At(360)}},
    {"Attributes2", 676, kInt, 1, 1, {At(392), kNo, kNo, kNo, kNo}},
    {"FlagSets", 677, kBlock, 4, 1, {At(361), At(361), At(361), At(361), At(361)}},
    {"Credit", 681, kInt, 4, 1, {Z(365, 2), Z(365, 2), Z(365, 2), Z(365, 2), S(365, 2)}},
    {"PendingCredit", 685, kInt, 4, 1, {Z(367, 2), Z(367, 2), Z(367, 2), Z(367, 2), S(367, 2)}},
    {"MsgsPosted", 689, kInt, 2, 1, {At(369), At(369), At(369), At(369), kNo}},
    {"Security", 691, kInt, 2, 1, {At(373), At(373), At(373), At(373), At(373)}},
    {"LastRead", 693, kInt, 4, 1, {Z(371, 2), Z(371, 2), Z(371, 2), Z(371, 2), Z(371, 2)}},
    {"TimesCalled", 697, kInt, 4, 1, {Z(375, 2), Z(375, 2), Z(375, 2), Z(375, 2), Z(375, 2)}},
    {"Uploads", 701, kInt, 4, 1, {Z(377, 2), Z(377, 2), Z(377, 2), Z(377, 2), Z(377, 2)}},
    {"Downloads", 705, kInt, 4, 1, {Z(379, 2), Z(379, 2), Z(379, 2), Z(379, 2), Z(379, 2)}},
    {"UploadKb", 709, kInt, 4, 1, {Z(381, 2), Z(381, 2), Z(381, 2), Z(381, 2), Z(381, 2)}},
    {"DownloadKb", 713, kInt, 4, 1, {Z(383, 2), Z(383, 2), Z(383, 2), Z(383, 2), Z(383, 2)}},
    // QBBS 2.75 alone holds this one unsigned.
    {"TodayKb", 717, kInt, 4, 1, {S(385, 2), Z(385, 2), S(385, 2), S(385, 2), S(385, 2)}},
    {"MinutesUsed", 721, kInt, 2, 1, {At(387), At(387), At(387), At(387), At(387)}},
    {"ScreenLength", 723, kInt, 2, 1, {At(389), At(389), At(389), At(389), At(389)}},
    {"LastPwdChange", 725, kInt, 1, 1, {At(391), kNo, kNo, kNo, kNo}},
    {"UserGroup", 726, kInt, 2, 1, {Z(393, 1), kNo, kNo, kNo, kNo}},
    // Entries 1 to 25 of 200; RA 1.10 holds them as bytes.
    {"CombinedAreas", 728, kInt, 2, 25, {Z(1055, 1), kNo, kNo, kNo, kNo}},
    {"FirstDate", 1128, kText, 8, 1, {At(1046), kNo, kNo, kNo, kNo}},
    {"BirthDate", 1137, kText, 8, 1, {At(1080), {Rule::PackedBirthDate, 395, 4, 0}, kNo, kNo, kNo}},
    {"SubscriptionDate", 1146, kText, 8, 1, {At(1089), kNo, kNo, kNo, kNo}},
    {"ScreenWidth", 1155, kInt, 1, 1, {At(1098), kNo, kNo, kNo, kNo}},
    {"Language", 1156, kInt, 1, 1, {At(1101), kNo, kNo, kNo, kNo}},
    {"DateFormat", 1157, kInt, 1, 1, {At(1102), kNo, kNo, kNo, kNo}},
    {"ForwardTo", 1158, kText, 35, 1, {At(1103), kNo, kNo, kNo, kNo}},
    {"MsgArea", 1194, kInt, 2, 1, {Z(1099, 1), kNo, kNo, kNo, kNo}},
    {"FileArea", 1196, kInt, 2, 1, {Z(1100, 1), kNo, kNo, kNo, kNo}},
    // SuperBBS leaves Sex 0 on the way in but has the bit set by it on the way back.
    {"Sex", 1202, kInt, 1, 1,
     {kNo, {Rule::SexBit, 360, 1, 0}, {Rule::SexBit, 360, 1, 0}, {Rule::SexBit, 360, 1, 0},
      {Rule::SexBitBackOnly, 360, 1, 0}}},
    {"EventInfo", 1257, kBlock, 19, 1, {At(399), kNo, kNo, kNo, kNo}},
    {"NetMailEntered", 1276, kInt, 1, 1, {At(418), At(418), At(418), At(418), At(418)}},
    {"EchoMailEntered", 1277, kInt, 1, 1, {At(419), At(419), At(419), At(419), At(419)}},
    {"LoginTime", 1278, kText, 5, 1, {At(420), At(420), At(420), At(420), At(420)}},
    {"LoginDate", 1284, kText, 8, 1, {At(426), At(426), At(426), At(426), At(426)}},
    {"TimeLimit", 1293, kInt, 2, 1, {At(435), At(435), At(435), At(435), At(435)}},
    {"LoginSeconds", 1295, kBlock, 4, 1, {At(437), At(437), At(437), At(437), At(437)}},
    {"UserRecord", 1299, kInt, 2, 1, {At(445), At(445), At(445), At(445), At(445)}},
    {"ReadThroughCount", 1301, kInt, 2, 1, {At(447), At(447), At(447), At(447), At(447)}},
    {"NumberPages", 1303, kInt, 2, 1, {At(449), At(449), At(449), At(449), At(449)}},
    {"DownloadLimit", 1305, kInt, 2, 1, {At(451), At(451), At(451), At(451), At(451)}},
    {"TimeOfCreation", 1307, kText, 5, 1, {At(453), kNo, kNo, kNo, kNo}},
    {"LogonPasswordCrc", 1313, kInt, 4, 1, {Crc(459), kNo, kNo, kNo, kNo}},
    {"WantChat", 1317, kInt, 1, 1, {At(475), At(453), At(453), At(453), At(453)}},
    {"DeductedTime", 1318, kInt, 2, 1, {At(476), kNo, kNo, kNo, kNo}},
    {"MenuStack", 1320, kText, 8, 50,
     {At(478), List(455, 20), List(455, 20), List(455, 20), List(455, 20)}},
    {"MenuStackPointer", 1770, kInt, 1, 1, {At(928), At(454), At(454), At(454), At(454)}},
    {"ErrorFreeConnect", 1971, kInt, 1, 1, {At(1182), kNo, At(650), At(650), kNo}},
    {"SysopNextFlag", 1972, kInt, 1, 1, {At(1183), kNo, kNo, kNo, kNo}},
    {"EmsiSession", 1973, kInt, 1, 1, {At(1184), kNo, kNo, kNo, kNo}},
    {"EmsiTexts", 1974, kText, 40, 5, {At(1185), kNo, kNo, kNo, kNo}},
    {"HoldBytes", 2179, kBlock, 3, 1, {At(1390), kNo, kNo, kNo, kNo}},
    {"PageReason", 2182, kText, 80, 1, {kNo, kNo, Short(651, 48), Short(651, 48), kNo}},
};

// Neither conversion loop visits these rows; they exist so that Ra200Field can find the offsets by
// name. With no foreign place set, ForeignRange gives length 0 for them.
const std::vector<FieldRow> kUnconvertedFields = {
    {"TotalCalls", 2, kInt, 4, 1, {kNo, kNo, kNo, kNo, kNo}},
    {"AddressLine1", 354, kText, 50, 1, {kNo, kNo, kNo, kNo, kNo}},
    {"AddressLine2", 405, kText, 50, 1, {kNo, kNo, kNo, kNo, kNo}},
    {"AddressLine3", 456, kText, 50, 1, {kNo, kNo, kNo, kNo, kNo}},
};

// A linear search by exact, case-sensitive name. The reference points into one of the constant
// tables, so it stays valid while the program runs.
const FieldRow& Ra200Field(std::string_view name) {
  for (const std::vector<FieldRow>* table : {&kFieldTable, &kUnconvertedFields})
    for (const FieldRow& row : *table)
      if (row.name == name) return row;
  // No return follows this call, so the function relies on CheckFailed not coming back.
  CheckFailed("an RA 2.00 field named " + std::string(name));
}

// Picks the column of a foreign layout. Both conversions come through here for each row, so
// handing either of them an RA 2.00 record as the foreign one trips the check at the first row.
const ForeignPlace& PlaceIn(const FieldRow& row, ExitInfoLayout layout) {
  VANTRELL_CHECK(IsForeign(layout));
  // RA200 is enum value 0 and has no column, so the columns are shifted by one: RA110 (1) reads
  // places[0] and SBBS117 (5) reads places[4]. For RA200 the subtraction would wrap to a huge
  // index.
  return row.places[static_cast<std::size_t>(layout) - 1];
}

// The parentheses matter: they ask for size bytes of value 0, where braces would be taken as a
// list of elements. ToRA200 relies on the zeros for fields the host does not hold.
ExitInfoRecord::ExitInfoRecord(ExitInfoLayout layout)
    : layout_(layout), bytes_(InfoOf(layout).size, 0) {}

// Reads an integer with zero extension. A width other than 1 or 2 is read as four bytes, so
// callers must pass 1, 2 or 4.
std::uint32_t ExitInfoRecord::Unsigned(std::size_t offset, std::size_t width) const {
  switch (width) {
    case 1: return ReadU8(bytes_, offset);
    case 2: return ReadU16(bytes_, offset);
    default: return ReadU32(bytes_, offset);
  }
}

// The cast to the signed type of the same width makes the top bit count as the sign: two bytes FF
// FF give -1 here but 65535 from Unsigned.
std::int32_t ExitInfoRecord::Signed(std::size_t offset, std::size_t width) const {
  switch (width) {
    case 1: return static_cast<std::int8_t>(ReadU8(bytes_, offset));
    case 2: return static_cast<std::int16_t>(ReadU16(bytes_, offset));
    default: return static_cast<std::int32_t>(ReadU32(bytes_, offset));
  }
}

// The casts keep the low-order bytes, so a value too large for the field is cut and not clamped:
// 70000 written with width 2 is stored as 4464.
void ExitInfoRecord::SetUnsigned(std::size_t offset, std::size_t width, std::uint32_t value) {
  switch (width) {
    case 1: WriteU8(bytes_, offset, static_cast<std::uint8_t>(value)); break;
    case 2: WriteU16(bytes_, offset, static_cast<std::uint16_t>(value)); break;
    default: WriteU32(bytes_, offset, value); break;
  }
}

// The offset is that of the length byte, and max excludes it, so the text field spans max + 1
// bytes.
std::string ExitInfoRecord::TextAt(std::size_t offset, std::size_t max) const {
  return ReadPascalText(bytes_, offset, max);
}

void ExitInfoRecord::SetText(std::size_t offset, std::size_t max, std::string_view text) {
  WritePascalText(bytes_, offset, max, text);
}

namespace {

// One entry of a field as it lies in one record.
struct Slot {
  std::size_t offset;
  // Bytes for an integer or block, maximum characters for a text; the length byte is not counted.
  std::size_t width;
};

// Entries of a text list lie one length byte further apart than their maximum.
std::size_t Stride(FieldKind kind, std::size_t width) {
  // A text[8] entry takes 9 bytes, so the 50 MenuStack entries take 450 and end at 1320 + 450 =
  // 1770, where MenuStackPointer starts.
  return kind == FieldKind::PascalText ? width + 1 : width;
}

// A foreign place's width and entry count default to the RA 2.00 field's.
std::size_t ForeignWidth(const FieldRow& row, const ForeignPlace& place) {
  // Zero can serve as the "same as RA 2.00" mark because no field is 0 wide.
  return place.width != 0 ? place.width : row.width;
}

std::size_t ForeignCount(const FieldRow& row, const ForeignPlace& place) {
  return place.count != 0 ? place.count : row.count;
}

// Where entry (0-based) of a field lies in the RA 2.00 record.
Slot Ra200Slot(const FieldRow& row, std::size_t entry) {
  // Entry 2 of MenuStack lies at 1320 + 2 * 9 = 1338.
  return {row.offset + entry * Stride(row.kind, row.width), row.width};
}

// Where entry (0-based) of a field lies in a foreign record.
Slot ForeignSlot(const FieldRow& row, const ForeignPlace& place, std::size_t entry) {
  // The stride must come from the foreign width, not the row's: entry 24 of CombinedAreas lies at
  // 1055 + 24 = 1079 in RA 1.10, but at 728 + 48 = 776 in RA 2.00.
  std::size_t width = ForeignWidth(row, place);
  return {place.offset + entry * Stride(row.kind, width), width};
}

// Copies a block byte by byte; bytes outside either image are not touched.
void CopyBytes(const ExitInfoRecord& from, std::size_t from_offset, ExitInfoRecord& to,
               std::size_t to_offset, std::size_t count) {
  std::span<const std::uint8_t> source = from.Bytes();
  std::span<std::uint8_t> target = to.Bytes();
  for (std::size_t i = 0; i < count; ++i)
    WriteU8(target, to_offset + i, ReadU8(source, from_offset + i));
}

// Moves one entry of a plainly carried field; widening only happens on the
// way in, narrowing (low-order bytes) only on the way back.
void MoveEntry(FieldKind kind, bool sign_extended, const ExitInfoRecord& from, Slot source,
               ExitInfoRecord& to, Slot target) {
  switch (kind) {
    case FieldKind::Integer: {
      // Sign extension applies when the target is wider. A SuperBBS Credit of FF FF becomes
      // FFFFFFFF, that is -1, while the zero-extended hosts give 65535. The cast back to unsigned
      // keeps the bit pattern.
      std::uint32_t value = sign_extended && source.width < target.width
                                ? static_cast<std::uint32_t>(from.Signed(source.offset, source.width))
                                : from.Unsigned(source.offset, source.width);
      to.SetUnsigned(target.offset, target.width, value);
      break;
    }
    case FieldKind::PascalText:
      // Each side uses its own maximum, since a phone number is text[12] abroad and text[15] in RA
      // 2.00.
      to.SetText(target.offset, target.width, from.TextAt(source.offset, source.width));
      break;
    case FieldKind::Block:
      // The target width serves for both sides because the block rows give no foreign width of
      // their own.
      CopyBytes(from, source.offset, to, target.offset, target.width);
      break;
  }
}

// Bit 6 of the Attributes1 byte, the place where the QuickBBS and SuperBBS rows keep the sex.
constexpr std::uint8_t kFemaleBit = 0x40;
// These are the RA 2.00 Sex values. A 0 means neither, and the way back then leaves the host's bit
// alone.
constexpr std::uint8_t kMale = 1;
constexpr std::uint8_t kFemale = 2;

// The CRC of a password: its characters only, as stored.
std::uint32_t TextCrc(const ExitInfoRecord& record, std::size_t offset, std::size_t max) {
  // Reading it as text drops the length byte and whatever lies behind the password's end, so
  // leftover bytes cannot change the CRC.
  std::string text = record.TextAt(offset, max);
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
  // The register starts with all bits set, and the result is stored as returned, with no final
  // inversion here. Changing either would give a different stored value for the same password.
  return Crc32Update(bytes, 0xFFFFFFFFu);
}

// The integer value of a piece of text: leading blanks skipped, an optional
// sign, then digits to its end; anything else is 0.
int IntegerValue(std::string_view text) {
  // " 7" gives 7, but "7 " gives 0, because a trailing blank is not a digit. An empty text or a
  // lone sign also gives 0.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  // Cannot overflow as used: PackedBirthDate passes at most two characters.
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// The whole extent of the field, list entries and length bytes included.
ByteRange Ra200Range(const FieldRow& row) {
  return {row.offset, row.count * Stride(row.kind, row.width)};
}

// Mirrors what the conversions touch for each rule. Ranges of different rows may overlap, as
// FullName and Handle do at 241 in the QuickBBS and SuperBBS layouts.
ByteRange ForeignRange(const FieldRow& row, ExitInfoLayout layout) {
  const ForeignPlace& place = PlaceIn(row, layout);
  switch (place.rule) {
    case Rule::Absent: return {0, 0};
    // The password takes 15 characters and a length byte, so the one at 303 ends at 319, where
    // DataPhone begins. The general formula would use the four-byte CRC's kind and give 15.
    case Rule::PasswordCrc: return {place.offset, std::size_t{place.width} + 1};
    case Rule::SexBit:
    // The range is the full byte, which the Attributes1 row covers as well.
    case Rule::SexBitBackOnly: return {place.offset, 1};
    case Rule::PackedBirthDate: return {place.offset, 4};
    default: break;
  }
  return {place.offset, ForeignCount(row, place) * Stride(row.kind, ForeignWidth(row, place))};
}

std::string BirthDateText(std::uint32_t packed) {
  // The date is the high half: 7 bits of years since 1980, 4 of month, 5 of day. For 0A6F0000 it
  // is 2671, giving year 5 + 1980 = 1985, month 3 and day 15. Nothing is range checked, so an
  // all-zero value yields month 0 and day 0.
  const int date = static_cast<int>(packed >> 16);
  const int year = (date >> 9) + 1980;
  const int month = (date >> 5) & 15;
  const int day = date & 31;
  return (TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year)).str();
}

std::uint32_t PackedBirthDate(std::string_view text) {
  // Clamping the start keeps substr from throwing on a short text; the piece is then empty and
  // counts as 0.
  auto piece = [&](std::size_t from) {
    return IntegerValue(text.substr(std::min(from, text.size()), 2));
  };
  // The pieces start at 0, 3 and 6, and the separators between them are not looked at. "03-15-85"
  // gives 3, 15 and 1985, packed as 5 * 512 + 3 * 32 + 15 = 2671.
  int month = piece(0);
  int day = piece(3);
  int year = piece(6) + 1900;
  // 16-bit arithmetic that wraps, as the host computes it.
  auto date = static_cast<std::uint16_t>((year - 1980) * 512 + month * 32 + day);
  // The date goes to the high half and the time half becomes 0, the reason BackFromRA200 avoids
  // repacking an unchanged date.
  return static_cast<std::uint32_t>(date) << 16;
}

// Leaves the foreign record untouched and reads from it alone, so on the way in the row order does
// not affect the result.
ExitInfoRecord ToRA200(const ExitInfoRecord& foreign) {
  ExitInfoRecord ra200(ExitInfoLayout::RA200);
  for (const FieldRow& row : kFieldTable) {
    const ForeignPlace& place = PlaceIn(row, foreign.Layout());
    // Entry 0 is enough for the special rules, which all sit on single-valued fields; the carried
    // rules compute a slot for each entry.
    Slot target = Ra200Slot(row, 0);
    switch (place.rule) {
      case Rule::Absent:
      case Rule::SexBitBackOnly: break;
      case Rule::PasswordCrc:
        // One-way by nature: the password cannot be rebuilt from its CRC, so BackFromRA200 has no
        // branch for this rule and the host's password stays.
        ra200.SetUnsigned(target.offset, target.width, TextCrc(foreign, place.offset, place.width));
        break;
      case Rule::SexBit: {
        // A clear bit becomes kMale, not 0, so hosts under this rule end up with 1 or 2.
        bool female = (foreign.Unsigned(place.offset, 1) & kFemaleBit) != 0;
        ra200.SetUnsigned(target.offset, target.width, female ? kFemale : kMale);
        break;
      }
      case Rule::PackedBirthDate:
        ra200.SetText(target.offset, target.width, BirthDateText(foreign.Unsigned(place.offset, 4)));
        break;
      case Rule::Carried:
      case Rule::SignExtended:
      case Rule::InOnly:
        // The foreign count bounds the loop, so a shorter host list is not read past its end.
        for (std::size_t entry = 0; entry < ForeignCount(row, place); ++entry)
          MoveEntry(row.kind, place.rule == Rule::SignExtended, foreign, ForeignSlot(row, place, entry),
                    ra200, Ra200Slot(row, entry));
        break;
    }
  }
  return ra200;
}

// The foreign record must come in holding the host's saved bytes, not zeros: fields that are
// absent, password CRCs or InOnly are not written and pass through unchanged.
void BackFromRA200(const ExitInfoRecord& ra200, ExitInfoRecord& foreign) {
  // The host's own value decides whether the door changed the birth date.
  const ExitInfoRecord host = foreign;
  // For the one-name hosts Handle follows FullName and wins. Attributes1 must precede Sex, or
  // copying the whole byte would undo the bit set from Sex.
  for (const FieldRow& row : kFieldTable) {
    const ForeignPlace& place = PlaceIn(row, foreign.Layout());
    Slot source = Ra200Slot(row, 0);
    if (place.rule == Rule::Carried || place.rule == Rule::SignExtended) {
      // No sign extension is asked for, since an integer going back is never widened. Entries
      // beyond the host's count are dropped.
      for (std::size_t entry = 0; entry < ForeignCount(row, place); ++entry)
        MoveEntry(row.kind, false, ra200, Ra200Slot(row, entry), foreign, ForeignSlot(row, place, entry));
    } else if (place.rule == Rule::SexBit || place.rule == Rule::SexBitBackOnly) {
      std::uint32_t sex = ra200.Unsigned(source.offset, source.width);
      // This byte already holds the RA 2.00 Attributes1 value copied by the earlier row, so the
      // door's changes to the other seven bits are kept. With Sex 2, 03 becomes 43; with Sex 1, 43
      // becomes 03.
      std::uint32_t attributes = foreign.Unsigned(place.offset, 1);
      if (sex == kMale) attributes &= ~std::uint32_t{kFemaleBit};
      if (sex == kFemale) attributes |= kFemaleBit;
      foreign.SetUnsigned(place.offset, 1, attributes);
    } else if (place.rule == Rule::PackedBirthDate) {
      // A packed date cannot hold every year and its time half is lost in
      // the text, so an unchanged text keeps the host's four bytes.
      std::string text = ra200.TextAt(source.offset, source.width);
      // Compares against the text that ToRA200 would have made from the host's bytes. For a text
      // of year 75 the packing wraps to 63087 for March 15, which unpacks as 2103, so repacking
      // without need could alter a date nobody edited.
      if (text != BirthDateText(host.Unsigned(place.offset, 4)))
        foreign.SetUnsigned(place.offset, 4, PackedBirthDate(text));
    }
  }
  const LayoutInfo& info = InfoOf(foreign.Layout());
  // Comes after the table, so the 0 stands whatever the rows wrote. It applies to QBBS 2.76 and
  // 2.80, where offset 700 is the byte right behind PageReason (651 + 49); -1 skips it.
  if (info.external_logoff >= 0) foreign.SetUnsigned(static_cast<std::size_t>(info.external_logoff), 1, 0);
}

}  // namespace exitinfo
}  // namespace vantrell
