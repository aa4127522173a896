#include "msgbase/hudson_layout.h"

#include "session/byte_image.h"

namespace {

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
  return fields[static_cast<std::size_t>(id)];
}

// Typed access to the header fields at their offsets in the table.
std::uint16_t GetWord(std::span<const std::uint8_t> image, HdrField id) {
  return ReadU16(image, Field(id).offset);
}
std::uint8_t GetByte(std::span<const std::uint8_t> image, HdrField id) {
  return ReadU8(image, Field(id).offset);
}
std::string GetText(std::span<const std::uint8_t> image, HdrField id) {
  return ReadPascalText(image, Field(id).offset, Field(id).size - 1);
}
void Put(std::span<std::uint8_t> image, HdrField id, std::uint16_t value) {
  WriteU16(image, Field(id).offset, value);
}
void Put(std::span<std::uint8_t> image, HdrField id, std::uint8_t value) {
  WriteU8(image, Field(id).offset, value);
}
void Put(std::span<std::uint8_t> image, HdrField id, std::string_view text) {
  WritePascalText(image, Field(id).offset, Field(id).size - 1, text);
}

}  // namespace

const RecordLayout kMsgInfoLayout{"MSGINFO.BBS", kMsgInfoSize, kMsgInfoFields};
const RecordLayout kMsgIdxLayout{"MSGIDX.BBS", kMsgIdxSize, kMsgIdxFields};
const RecordLayout kMsgHdrLayout{"MSGHDR.BBS", kMsgHdrSize, kMsgHdrFields};
const RecordLayout kMsgTxtLayout{"MSGTXT.BBS", kMsgTxtSize, kMsgTxtFields};
const RecordLayout kMsgToIdxLayout{"MSGTOIDX.BBS", kMsgToIdxSize, kMsgToIdxFields};

const std::array<const RecordLayout*, 5> kHudsonLayouts = {
    &kMsgInfoLayout, &kMsgIdxLayout, &kMsgHdrLayout, &kMsgTxtLayout, &kMsgToIdxLayout};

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
  return ReadU16(image, Field(InfoField::ActiveMsgs).offset + 2 * (board - 1));
}

void SetActiveMsgs(std::span<std::uint8_t> image, std::size_t board, std::uint16_t value) {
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
  Put(image, HdrField::MsgNum, header.MsgNum);
  Put(image, HdrField::PrevReply, header.PrevReply);
  Put(image, HdrField::NextReply, header.NextReply);
  Put(image, HdrField::TimesRead, header.TimesRead);
  Put(image, HdrField::StartBlock, header.StartBlock);
  Put(image, HdrField::NumBlocks, header.NumBlocks);
  Put(image, HdrField::DestNet, header.DestNet);
  Put(image, HdrField::DestNode, header.DestNode);
  Put(image, HdrField::OrigNet, header.OrigNet);
  Put(image, HdrField::OrigNode, header.OrigNode);
  Put(image, HdrField::DestZone, header.DestZone);
  Put(image, HdrField::OrigZone, header.OrigZone);
  Put(image, HdrField::Cost, header.Cost);
  Put(image, HdrField::MsgAttr, header.MsgAttr);
  Put(image, HdrField::NetAttr, header.NetAttr);
  Put(image, HdrField::Board, header.Board);
  Put(image, HdrField::PostTime, header.PostTime.view());
  Put(image, HdrField::PostDate, header.PostDate.view());
  Put(image, HdrField::WhoTo, header.WhoTo.view());
  Put(image, HdrField::WhoFrom, header.WhoFrom.view());
  Put(image, HdrField::Subject, header.Subject.view());
  return image;
}

MsgHdrRecord DecodeMsgHdr(std::span<const std::uint8_t> image) {
  MsgHdrRecord header;
  header.MsgNum = GetWord(image, HdrField::MsgNum);
  header.PrevReply = GetWord(image, HdrField::PrevReply);
  header.NextReply = GetWord(image, HdrField::NextReply);
  header.TimesRead = GetWord(image, HdrField::TimesRead);
  header.StartBlock = GetWord(image, HdrField::StartBlock);
  header.NumBlocks = GetWord(image, HdrField::NumBlocks);
  header.DestNet = GetWord(image, HdrField::DestNet);
  header.DestNode = GetWord(image, HdrField::DestNode);
  header.OrigNet = GetWord(image, HdrField::OrigNet);
  header.OrigNode = GetWord(image, HdrField::OrigNode);
  header.DestZone = GetByte(image, HdrField::DestZone);
  header.OrigZone = GetByte(image, HdrField::OrigZone);
  header.Cost = GetWord(image, HdrField::Cost);
  header.MsgAttr = GetByte(image, HdrField::MsgAttr);
  header.NetAttr = GetByte(image, HdrField::NetAttr);
  header.Board = GetByte(image, HdrField::Board);
  header.PostTime = GetText(image, HdrField::PostTime);
  header.PostDate = GetText(image, HdrField::PostDate);
  header.WhoTo = GetText(image, HdrField::WhoTo);
  header.WhoFrom = GetText(image, HdrField::WhoFrom);
  header.Subject = GetText(image, HdrField::Subject);
  return header;
}

MsgToIdxImage EncodeMsgToIdx(std::string_view who_to) {
  MsgToIdxImage image{};
  const RecordField& field = Field(ToIdxField::WhoTo);
  WritePascalText(image, field.offset, field.size - 1, who_to);
  return image;
}
