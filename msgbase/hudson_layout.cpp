/*
 * Describes each record of the message base as a table of fields, and packs or unpacks records
 * through those tables rather than through a packed struct. A field enum picks a row, the row
 * gives the offset, and the byte helpers read or write there. Headers take one more step: three
 * member tables pair a header field with the MsgHdrRecord member that holds it, so encoding and
 * decoding run over the same lists and stay mirror images. Checks at compile time tie tables,
 * enums and record sizes together.
 */
#include "msgbase/hudson_layout.h"

#include "session/byte_image.h"
#include "session/invariant.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// Rows must stand in the order of the InfoField enum, since Lookup uses the enum value as the row
// number. The same holds for the four tables below and their enums.
constexpr RecordField kMsgInfoFields[] = {
    {"LowMsg", 0, 2, FieldKind::Word},
    {"HighMsg", 2, 2, FieldKind::Word},
    {"TotalMsgs", 4, 2, FieldKind::Word},
    {"ActiveMsgs", 6, 2 * kBoardCount, FieldKind::WordArray},  // board 1 first
};

constexpr RecordField kMsgIdxFields[] = {
    {"MsgNum", 0, 2, FieldKind::Word},
    {"Board", 2, 1, FieldKind::Byte},
};

// Text rows count their length byte in the size: WhoTo takes 36 bytes at offset 42, one for the
// length and 35 for characters, so the next row starts at 78.
constexpr RecordField kMsgHdrFields[] = {
    {"MsgNum", 0, 2, FieldKind::Word},
    {"PrevReply", 2, 2, FieldKind::Word},
    {"NextReply", 4, 2, FieldKind::Word},
    {"TimesRead", 6, 2, FieldKind::Word},
    {"StartBlock", 8, 2, FieldKind::Word},
    {"NumBlocks", 10, 2, FieldKind::Word},
    {"DestNet", 12, 2, FieldKind::Word},
    {"DestNode", 14, 2, FieldKind::Word},
    {"OrigNet", 16, 2, FieldKind::Word},
    {"OrigNode", 18, 2, FieldKind::Word},
    {"DestZone", 20, 1, FieldKind::Byte},
    {"OrigZone", 21, 1, FieldKind::Byte},
    {"Cost", 22, 2, FieldKind::Word},
    {"MsgAttr", 24, 1, FieldKind::Byte},
    {"NetAttr", 25, 1, FieldKind::Byte},
    {"Board", 26, 1, FieldKind::Byte},
    {"PostTime", 27, 6, FieldKind::PascalText},
    {"PostDate", 33, 9, FieldKind::PascalText},
    {"WhoTo", 42, 36, FieldKind::PascalText},
    {"WhoFrom", 78, 36, FieldKind::PascalText},
    {"Subject", 114, 73, FieldKind::PascalText},
};

constexpr RecordField kMsgTxtFields[] = {
    {"Length", 0, 1, FieldKind::Byte},
    {"Characters", 1, kBlockTextMax, FieldKind::Byte},  // zero after the text
};

constexpr RecordField kMsgToIdxFields[] = {
    {"WhoTo", 0, 36, FieldKind::PascalText},
};

// Each table has to fill its record to the last byte: the counters end at 6 + 2 * 200 = 406, the
// header at 114 + 73 = 187.
static_assert(Contiguous(kMsgInfoFields, kMsgInfoSize));
static_assert(Contiguous(kMsgIdxFields, kMsgIdxSize));
static_assert(Contiguous(kMsgHdrFields, kMsgHdrSize));
static_assert(Contiguous(kMsgTxtFields, kMsgTxtSize));
static_assert(Contiguous(kMsgToIdxFields, kMsgToIdxSize));

// The field enums name every row of their table.
static_assert(static_cast<std::size_t>(InfoField::ActiveMsgs) + 1 == std::size(kMsgInfoFields));
static_assert(static_cast<std::size_t>(IdxField::Board) + 1 == std::size(kMsgIdxFields));
static_assert(static_cast<std::size_t>(HdrField::Subject) + 1 == std::size(kMsgHdrFields));
static_assert(static_cast<std::size_t>(TxtField::Characters) + 1 == std::size(kMsgTxtFields));
static_assert(static_cast<std::size_t>(ToIdxField::WhoTo) + 1 == std::size(kMsgToIdxFields));

// The row of a table that a field enum names.
template <typename Id, std::size_t N>
const RecordField& Lookup(const RecordField (&fields)[N], Id id) {
  VANTRELL_CHECK(static_cast<std::size_t>(id) < N);
  return fields[static_cast<std::size_t>(id)];
}

// Where each MSGHDR.BBS field is kept in MsgHdrRecord, by the kind of value.
struct WordMember {
  HdrField id;
  std::uint16_t MsgHdrRecord::*member;
};
struct ByteMember {
  HdrField id;
  std::uint8_t MsgHdrRecord::*member;
};
struct TextMember {
  HdrField id;
  std::string_view (*get)(const MsgHdrRecord& header);
  void (*set)(MsgHdrRecord& header, std::string_view text);
};

// The order here is free, because each row carries its own HdrField; a new header word needs a row
// here as well as in kMsgHdrFields and the enum.
constexpr WordMember kWordMembers[] = {
    {HdrField::MsgNum, &MsgHdrRecord::MsgNum},         {HdrField::PrevReply, &MsgHdrRecord::PrevReply},
    {HdrField::NextReply, &MsgHdrRecord::NextReply},   {HdrField::TimesRead, &MsgHdrRecord::TimesRead},
    {HdrField::StartBlock, &MsgHdrRecord::StartBlock}, {HdrField::NumBlocks, &MsgHdrRecord::NumBlocks},
    {HdrField::DestNet, &MsgHdrRecord::DestNet},       {HdrField::DestNode, &MsgHdrRecord::DestNode},
    {HdrField::OrigNet, &MsgHdrRecord::OrigNet},       {HdrField::OrigNode, &MsgHdrRecord::OrigNode},
    {HdrField::Cost, &MsgHdrRecord::Cost},
};
constexpr ByteMember kByteMembers[] = {
    {HdrField::DestZone, &MsgHdrRecord::DestZone}, {HdrField::OrigZone, &MsgHdrRecord::OrigZone},
    {HdrField::MsgAttr, &MsgHdrRecord::MsgAttr},   {HdrField::NetAttr, &MsgHdrRecord::NetAttr},
    {HdrField::Board, &MsgHdrRecord::Board},
};
// The texts differ in their maximum, so each row reaches its member itself.
template <auto Member>
constexpr TextMember TextAt(HdrField id) {
  // Neither lambda captures anything, as Member is a template argument, so both convert to the
  // plain function pointers of TextMember.
  return {id, [](const MsgHdrRecord& header) { return (header.*Member).view(); },
          [](MsgHdrRecord& header, std::string_view text) { header.*Member = text; }};
}
constexpr TextMember kTextMembers[] = {
    TextAt<&MsgHdrRecord::PostTime>(HdrField::PostTime), TextAt<&MsgHdrRecord::PostDate>(HdrField::PostDate),
    TextAt<&MsgHdrRecord::WhoTo>(HdrField::WhoTo),       TextAt<&MsgHdrRecord::WhoFrom>(HdrField::WhoFrom),
    TextAt<&MsgHdrRecord::Subject>(HdrField::Subject),
};
// Every header field is kept exactly once, in a member of its own kind.
constexpr bool EveryHeaderFieldOnce() {
  std::array<int, std::size(kMsgHdrFields)> seen{};
  auto count = [&](HdrField id, FieldKind kind) {
    const std::size_t row = static_cast<std::size_t>(id);
    // A field listed under the wrong kind is not counted, so it stays at 0 and fails below just as
    // a missing one does; a field listed twice reaches 2.
    if (kMsgHdrFields[row].kind == kind) ++seen[row];
  };
  for (const WordMember& word : kWordMembers) count(word.id, FieldKind::Word);
  for (const ByteMember& byte : kByteMembers) count(byte.id, FieldKind::Byte);
  for (const TextMember& text : kTextMembers) count(text.id, FieldKind::PascalText);
  for (int times : seen)
    if (times != 1) return false;
  return true;
}
// Without this a forgotten row would still compile, leaving its bytes zero when encoding and its
// member unset when decoding.
static_assert(EveryHeaderFieldOnce());

}  // namespace

const RecordLayout kMsgInfoLayout{"MSGINFO.BBS", kMsgInfoSize, kMsgInfoFields};
const RecordLayout kMsgIdxLayout{"MSGIDX.BBS", kMsgIdxSize, kMsgIdxFields};
const RecordLayout kMsgHdrLayout{"MSGHDR.BBS", kMsgHdrSize, kMsgHdrFields};
const RecordLayout kMsgTxtLayout{"MSGTXT.BBS", kMsgTxtSize, kMsgTxtFields};
const RecordLayout kMsgToIdxLayout{"MSGTOIDX.BBS", kMsgToIdxSize, kMsgToIdxFields};

const std::array<const RecordLayout*, 5> kHudsonLayouts = {
    &kMsgInfoLayout, &kMsgIdxLayout, &kMsgHdrLayout, &kMsgTxtLayout, &kMsgToIdxLayout};

// The enum type selects the table, which keeps equal names apart: Board is at offset 2 for
// IdxField and at 26 for HdrField.
const RecordField& Field(InfoField id) { return Lookup(kMsgInfoFields, id); }
const RecordField& Field(IdxField id) { return Lookup(kMsgIdxFields, id); }
const RecordField& Field(HdrField id) { return Lookup(kMsgHdrFields, id); }
const RecordField& Field(TxtField id) { return Lookup(kMsgTxtFields, id); }
const RecordField& Field(ToIdxField id) { return Lookup(kMsgToIdxFields, id); }

std::uint16_t InfoWord(std::span<const std::uint8_t> image, InfoField id) {
  return ReadU16(image, Field(id).offset);
}

void SetInfoWord(std::span<std::uint8_t> image, InfoField id, std::uint16_t value) {
  WriteU16(image, Field(id).offset, value);
}

std::uint16_t ActiveMsgs(std::span<const std::uint8_t> image, std::size_t board) {
  if (board < 1 || board > kBoardCount) return 0;
  // Boards count from 1 and words take two bytes, so board 1 is at 6 and board 200 at 6 + 398 =
  // 404, the last word of the record.
  return ReadU16(image, Field(InfoField::ActiveMsgs).offset + 2 * (board - 1));
}

void SetActiveMsgs(std::span<std::uint8_t> image, std::size_t board, std::uint16_t value) {
  // Board 0 would wrap round to offset 4 and overwrite TotalMsgs, so it is dropped here.
  if (board < 1 || board > kBoardCount) return;
  WriteU16(image, Field(InfoField::ActiveMsgs).offset + 2 * (board - 1), value);
}

MsgIdxImage EncodeMsgIdx(std::uint16_t msg_num, std::uint8_t board) {
  MsgIdxImage image{};
  WriteU16(image, Field(IdxField::MsgNum).offset, msg_num);
  WriteU8(image, Field(IdxField::Board).offset, board);
  return image;
}

MsgHdrImage EncodeMsgHdr(const MsgHdrRecord& header) {
  MsgHdrImage image{};
  for (const WordMember& word : kWordMembers) WriteU16(image, Field(word.id).offset, header.*word.member);
  for (const ByteMember& byte : kByteMembers) WriteU8(image, Field(byte.id).offset, header.*byte.member);
  for (const TextMember& text : kTextMembers) {
    const RecordField& field = Field(text.id);
    // The limit passed counts characters only: PostDate's 9 bytes leave 8, just enough for
    // "MM-DD-YY".
    WritePascalText(image, field.offset, field.size - 1, text.get(header));
  }
  return image;
}

// The image must hold a whole header record, as its size is not checked here; Subject reaches up
// to byte 186.
MsgHdrRecord DecodeMsgHdr(std::span<const std::uint8_t> image) {
  MsgHdrRecord header;
  for (const WordMember& word : kWordMembers) header.*word.member = ReadU16(image, Field(word.id).offset);
  for (const ByteMember& byte : kByteMembers) header.*byte.member = ReadU8(image, Field(byte.id).offset);
  for (const TextMember& text : kTextMembers) {
    const RecordField& field = Field(text.id);
    text.set(header, ReadPascalText(image, field.offset, field.size - 1));
  }
  return header;
}

MsgToIdxImage EncodeMsgToIdx(std::string_view who_to) {
  MsgToIdxImage image{};
  const RecordField& field = Field(ToIdxField::WhoTo);
  // An entry is the addressee alone, with the same 35-character limit as WhoTo in the header.
  WritePascalText(image, field.offset, field.size - 1, who_to);
  return image;
}

}  // namespace msgbase
}  // namespace vantrell
