/*
 * Turns the records of a JAM area into bytes and back, driven by tables instead of hand-written
 * offsets. One set of tables gives each field's place and width in the file; a second set ties the
 * numeric fields to struct members, and the encode and decode loops both walk that second set, so
 * the two directions cannot drift apart. Compile-time checks hold tables, enums and sizes
 * together. Subfields, whose length varies, are packed and parsed separately with bounds checks.
 * The CRC, date and offset helpers compute values that go into those records. Nothing here touches
 * a file or keeps state between calls.
 */
#include "msgbase/jam_layout.h"

#include <algorithm>

#include "session/byte_image.h"
#include "session/crc32.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// Rows are found by position: the row at index n describes the enumerator with value n, so a row
// inserted here needs its enumerator at the same place in JamBaseField.
constexpr RecordField kJamBaseFields[] = {
    {"Signature", 0, 4, FieldKind::Bytes},
    {"DateCreated", 4, 4, FieldKind::Long},
    {"ModCounter", 8, 4, FieldKind::Long},  // one more for every change, wrapping
    {"ActiveMsgs", 12, 4, FieldKind::Long},
    {"PasswordCrc", 16, 4, FieldKind::Long},
    {"BaseMsgNum", 20, 4, FieldKind::Long},  // the number of index record 0
    {"Reserved", 24, 1000, FieldKind::Bytes},
};

constexpr RecordField kJamHdrFields[] = {
    {"Signature", 0, 4, FieldKind::Bytes},
    {"Revision", 4, 2, FieldKind::Word},
    {"ReservedWord", 6, 2, FieldKind::Word},
    {"SubfieldLen", 8, 4, FieldKind::Long},
    {"TimesRead", 12, 4, FieldKind::Long},
    {"MSGIDcrc", 16, 4, FieldKind::Long},
    {"REPLYcrc", 20, 4, FieldKind::Long},
    {"ReplyTo", 24, 4, FieldKind::Long},
    {"Reply1st", 28, 4, FieldKind::Long},
    {"ReplyNext", 32, 4, FieldKind::Long},
    {"DateWritten", 36, 4, FieldKind::Long},  // local time
    {"DateReceived", 40, 4, FieldKind::Long},
    {"DateProcessed", 44, 4, FieldKind::Long},
    {"MessageNumber", 48, 4, FieldKind::Long},
    {"Attribute", 52, 4, FieldKind::Long},
    {"Attribute2", 56, 4, FieldKind::Long},
    {"Offset", 60, 4, FieldKind::Long},  // of the text in .jdt
    {"TxtLen", 64, 4, FieldKind::Long},
    {"PasswordCRC", 68, 4, FieldKind::Long},
    {"Cost", 72, 4, FieldKind::Long},
};

constexpr RecordField kJamSubfieldFields[] = {
    {"LoID", 0, 2, FieldKind::Word},
    {"HiID", 2, 2, FieldKind::Word},
    {"DatLen", 4, 4, FieldKind::Long},  // the data follows, unterminated
};

constexpr RecordField kJamIdxFields[] = {
    {"ReceiverCrc", 0, 4, FieldKind::Long},  // of the receiver's name in lower case
    {"HeaderOffset", 4, 4, FieldKind::Long},
};

// The sums the tables have to reach: 24 + 1000 = 1024 for the base header, 72 + 4 = 76 for a
// message header, 4 + 4 = 8 for the other two.
static_assert(Contiguous(kJamBaseFields, kJamBaseHeaderSize));
static_assert(Contiguous(kJamHdrFields, kJamMsgHeaderSize));
static_assert(Contiguous(kJamSubfieldFields, kJamSubfieldHeaderSize));
static_assert(Contiguous(kJamIdxFields, kJamIndexSize));
// The last enumerator plus one must equal the row count, so a row or enumerator added on one side
// alone stops the build. Two rows swapped within a table would still pass.
static_assert(static_cast<std::size_t>(JamBaseField::Reserved) + 1 == std::size(kJamBaseFields));
static_assert(static_cast<std::size_t>(JamHdrField::Cost) + 1 == std::size(kJamHdrFields));
static_assert(static_cast<std::size_t>(JamSubfieldField::DatLen) + 1 == std::size(kJamSubfieldFields));
static_assert(static_cast<std::size_t>(JamIdxField::HeaderOffset) + 1 == std::size(kJamIdxFields));

// A kind without a row here has a limit of 0 in EncodeJamSubfields, which would write it with no
// data. A new subfield to be posted therefore needs a row first. The limit of 5 for TZUTCINFO fits
// a sign and four digits.
constexpr JamSubfieldKind kSubfieldKinds[] = {
    {JamSubfieldId::OAddress, "OADDRESS", 100},
    {JamSubfieldId::SenderName, "SENDERNAME", 100},
    {JamSubfieldId::ReceiverName, "RECEIVERNAME", 100},
    {JamSubfieldId::MsgId, "MSGID", 100},
    {JamSubfieldId::Subject, "SUBJECT", 100},
    {JamSubfieldId::Pid, "PID", 40},
    {JamSubfieldId::TzUtcInfo, "TZUTCINFO", 5},
};

// The row of a table that a field enum names.
template <typename Id, std::size_t N>
const RecordField& Lookup(const RecordField (&fields)[N], Id id) {
  // No range check: the index is the enumerator's own value, which the row-count assertions keep
  // inside the table.
  return fields[static_cast<std::size_t>(id)];
}

// Where each value of a record is kept in its struct, by the field's width.
template <typename Record, typename Id>
struct LongMember {
  Id id;
  std::uint32_t Record::*member;
};
template <typename Record, typename Id>
struct WordMember {
  Id id;
  std::uint16_t Record::*member;
};

using BaseLong = LongMember<JamBaseHeader, JamBaseField>;
// Signature and Reserved have no member: encoding writes the first separately and leaves the
// second zero, and decoding drops both.
constexpr BaseLong kBaseMembers[] = {
    {JamBaseField::DateCreated, &JamBaseHeader::DateCreated},
    {JamBaseField::ModCounter, &JamBaseHeader::ModCounter},
    {JamBaseField::ActiveMsgs, &JamBaseHeader::ActiveMsgs},
    {JamBaseField::PasswordCrc, &JamBaseHeader::PasswordCrc},
    {JamBaseField::BaseMsgNum, &JamBaseHeader::BaseMsgNum},
};

using HdrLong = LongMember<JamMsgHeader, JamHdrField>;
using HdrWord = WordMember<JamMsgHeader, JamHdrField>;
constexpr HdrWord kHdrWords[] = {
    {JamHdrField::Revision, &JamMsgHeader::Revision},
    {JamHdrField::ReservedWord, &JamMsgHeader::ReservedWord},
};
constexpr HdrLong kHdrLongs[] = {
    {JamHdrField::SubfieldLen, &JamMsgHeader::SubfieldLen},
    {JamHdrField::TimesRead, &JamMsgHeader::TimesRead},
    {JamHdrField::MsgIdCrc, &JamMsgHeader::MsgIdCrc},
    {JamHdrField::ReplyCrc, &JamMsgHeader::ReplyCrc},
    {JamHdrField::ReplyTo, &JamMsgHeader::ReplyTo},
    {JamHdrField::Reply1st, &JamMsgHeader::Reply1st},
    {JamHdrField::ReplyNext, &JamMsgHeader::ReplyNext},
    {JamHdrField::DateWritten, &JamMsgHeader::DateWritten},
    {JamHdrField::DateReceived, &JamMsgHeader::DateReceived},
    {JamHdrField::DateProcessed, &JamMsgHeader::DateProcessed},
    {JamHdrField::MessageNumber, &JamMsgHeader::MessageNumber},
    {JamHdrField::Attribute, &JamMsgHeader::Attribute},
    {JamHdrField::Attribute2, &JamMsgHeader::Attribute2},
    {JamHdrField::Offset, &JamMsgHeader::Offset},
    {JamHdrField::TxtLen, &JamMsgHeader::TxtLen},
    {JamHdrField::PasswordCrc, &JamMsgHeader::PasswordCrc},
    {JamHdrField::Cost, &JamMsgHeader::Cost},
};

// Every field of a table but its byte runs is kept exactly once, in a
// member of its own width.
template <std::size_t N, typename Words, typename Longs>
constexpr bool EveryValueOnce(const RecordField (&fields)[N], const Words& words, const Longs& longs) {
  // One counter for each table row. An entry listed under the wrong width is not counted, so its
  // field stays at 0 and the check fails, as it does for a field left out or listed twice.
  std::array<int, N> seen{};
  for (const auto& word : words)
    if (fields[static_cast<std::size_t>(word.id)].kind == FieldKind::Word) ++seen[static_cast<std::size_t>(word.id)];
  for (const auto& value : longs)
    if (fields[static_cast<std::size_t>(value.id)].kind == FieldKind::Long) ++seen[static_cast<std::size_t>(value.id)];
  for (std::size_t i = 0; i < N; ++i)
    if (seen[i] != (fields[i].kind == FieldKind::Bytes ? 0 : 1)) return false;
  return true;
}
static_assert(EveryValueOnce(kJamHdrFields, kHdrWords, kHdrLongs));
// The base header has no 16-bit fields, so an empty list stands in for the words.
static_assert(EveryValueOnce(kJamBaseFields, std::array<WordMember<JamBaseHeader, JamBaseField>, 0>{}, kBaseMembers));

// Writes the signature at the start of a record image.
void WriteSignature(std::span<std::uint8_t> image) {
  for (std::size_t i = 0; i < kJamSignature.size(); ++i) WriteU8(image, i, kJamSignature[i]);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // January and February count as the end of the year before, which puts the leap day last and
  // lets one formula serve every month.
  year -= month <= 2 ? 1 : 0;
  // Division rounds toward zero, so negative years are shifted first to round down: year -1 gives
  // (-1 - 399) / 400 = -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31
  // for April, 61 for May.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years hold 146097 days, and 719468 is the day count of 1970-01-01 from March 1 of year 0.
  // For that date: era 4, year 369, day 306, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

const RecordLayout kJamBaseHeaderLayout{".jhr", kJamBaseHeaderSize, kJamBaseFields};
const RecordLayout kJamMsgHeaderLayout{".jhr", kJamMsgHeaderSize, kJamHdrFields};
const RecordLayout kJamSubfieldLayout{".jhr", kJamSubfieldHeaderSize, kJamSubfieldFields};
const RecordLayout kJamIndexLayout{".jdx", kJamIndexSize, kJamIdxFields};

const std::span<const JamSubfieldKind> kJamSubfieldKinds{kSubfieldKinds};

const RecordField& Field(JamBaseField id) { return Lookup(kJamBaseFields, id); }
const RecordField& Field(JamHdrField id) { return Lookup(kJamHdrFields, id); }
const RecordField& Field(JamSubfieldField id) { return Lookup(kJamSubfieldFields, id); }
const RecordField& Field(JamIdxField id) { return Lookup(kJamIdxFields, id); }

bool HasJamSignature(std::span<const std::uint8_t> image) {
  // Tested first so that the comparison never reads past a short image. The decoders below do not
  // look at the signature, so their callers have to ask here.
  if (image.size() < kJamSignature.size()) return false;
  return std::equal(kJamSignature.begin(), kJamSignature.end(), image.begin());
}

JamBaseImage EncodeJamBase(const JamBaseHeader& header) {
  // Starts zeroed, so the reserved bytes come out as zeros. To update an existing base, copy only
  // the bytes before Reserved from this image, as the posting code does, or whatever the area
  // holds there is wiped.
  JamBaseImage image{};
  WriteSignature(image);
  for (const BaseLong& value : kBaseMembers) WriteU32(image, Field(value.id).offset, header.*value.member);
  return image;
}

JamBaseHeader DecodeJamBase(std::span<const std::uint8_t> image) {
  JamBaseHeader header;
  // Every member is overwritten, so none of the struct's defaults survive. The image has to reach
  // at least to the reserved bytes.
  for (const BaseLong& value : kBaseMembers) header.*value.member = ReadU32(image, Field(value.id).offset);
  return header;
}

JamMsgHeaderImage EncodeJamMsgHeader(const JamMsgHeader& header) {
  // Holds the 76 fixed bytes only. SubfieldLen is written as given, so the caller sets it to the
  // length of the encoded subfields before this call and appends them afterwards.
  JamMsgHeaderImage image{};
  WriteSignature(image);
  for (const HdrWord& word : kHdrWords) WriteU16(image, Field(word.id).offset, header.*word.member);
  for (const HdrLong& value : kHdrLongs) WriteU32(image, Field(value.id).offset, header.*value.member);
  return image;
}

JamMsgHeader DecodeJamMsgHeader(std::span<const std::uint8_t> image) {
  JamMsgHeader header;
  for (const HdrWord& word : kHdrWords) header.*word.member = ReadU16(image, Field(word.id).offset);
  for (const HdrLong& value : kHdrLongs) header.*value.member = ReadU32(image, Field(value.id).offset);
  return header;
}

JamIndexImage EncodeJamIndex(const JamIndexRecord& record) {
  JamIndexImage image{};
  WriteU32(image, Field(JamIdxField::ReceiverCrc).offset, record.ReceiverCrc);
  WriteU32(image, Field(JamIdxField::HeaderOffset).offset, record.HeaderOffset);
  return image;
}

JamIndexRecord DecodeJamIndex(std::span<const std::uint8_t> image) {
  return {ReadU32(image, Field(JamIdxField::ReceiverCrc).offset),
          ReadU32(image, Field(JamIdxField::HeaderOffset).offset)};
}

std::string EncodeJamSubfields(std::span<const JamSubfield> subfields) {
  std::string out;
  for (const JamSubfield& subfield : subfields) {
    std::size_t limit = 0;
    for (const JamSubfieldKind& kind : kJamSubfieldKinds)
      if (kind.id == subfield.id) limit = kind.limit;
    // The cut counts bytes, not characters. A 120-byte subject becomes 100 bytes of data and 108
    // in the output; empty data still yields an 8-byte header.
    const std::string_view data = subfield.data.substr(0, std::min(limit, subfield.data.size()));
    std::array<std::uint8_t, kJamSubfieldHeaderSize> head{};
    WriteU16(head, Field(JamSubfieldField::LoId).offset, static_cast<std::uint16_t>(subfield.id));
    WriteU16(head, Field(JamSubfieldField::HiId).offset, 0);
    // The length after the cut, since a reader steps to the next subfield by it.
    WriteU32(head, Field(JamSubfieldField::DatLen).offset, static_cast<std::uint32_t>(data.size()));
    out.append(head.begin(), head.end());
    out.append(data);
  }
  return out;
}

// Results are added to whatever the vector already holds, and their data points into bytes, which
// must outlive them.
bool DecodeJamSubfields(std::string_view bytes, std::vector<JamSubfieldRead>* subfields) {
  const auto* image = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The loop condition keeps at below the size, so this subtraction cannot wrap. One to seven
    // leftover bytes cannot hold a header and end the parse as a failure.
    if (bytes.size() - at < kJamSubfieldHeaderSize) return false;
    const std::span<const std::uint8_t> head(image + at, kJamSubfieldHeaderSize);
    const std::uint16_t lo_id = ReadU16(head, Field(JamSubfieldField::LoId).offset);
    const std::uint32_t length = ReadU32(head, Field(JamSubfieldField::DatLen).offset);
    at += kJamSubfieldHeaderSize;
    // Compared with what is left instead of adding length to at, so a huge length cannot overflow.
    // With 20 bytes in all, a first subfield may claim 12 but not 13.
    if (length > bytes.size() - at) return false;
    subfields->push_back({lo_id, bytes.substr(at, length)});
    at += length;
  }
  return true;
}

std::uint32_t JamCrc(std::string_view text) {
  // An empty text returns this preset unchanged, which equals kJamNoCrc, the value for no text.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) {
    // Folded by hand, so the locale has no say and bytes above 7Fh go into the CRC as they are.
    std::uint8_t byte = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    crc = Crc32Update(std::span(&byte, 1), crc);
  }
  return crc;
}

std::uint32_t JamLocalSeconds(const TimeOfDay& time) {
  // The UTC offset is left out on purpose of the format: the clock reading is counted as it
  // stands. 1970-01-02 01:00:00 gives 86400 + 3600 = 90000.
  const std::int64_t seconds =
      DaysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
  // Times before 1970 become 0 and those too late for 32 bits become FFFFFFFFh, where a plain cast
  // would wrap to an unrelated date.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, 0xFFFFFFFF));
}

std::string JamUtcOffsetText(int minutes) {
  // Only a negative offset carries a sign; a positive one gets no plus.
  std::string text = minutes < 0 ? "-" : "";
  const int magnitude = minutes < 0 ? -minutes : minutes;
  // The remainder by 100 keeps the hours to two digits, so the text never exceeds five characters.
  // -300 gives 5 and 0, hence "-0500"; 330 gives "0530".
  const int hours = magnitude / 60 % 100;
  const int rest = magnitude % 60;
  text += static_cast<char>('0' + hours / 10);
  text += static_cast<char>('0' + hours % 10);
  text += static_cast<char>('0' + rest / 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
}

}  // namespace msgbase
}  // namespace vantrell
