// The five record layouts of the Hudson message base, declared once as data
// (field, offset, size), and the routines that move a header between its
// record image and MsgHdrRecord. All numbers are little-endian; a text[n]
// field is a length byte followed by n character positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "msgbase/msg_header.h"
#include "msgbase/record_field.h"

namespace vantrell {
inline namespace msgbase {

// Field positions, in the order of the layout tables below.
enum class InfoField : std::size_t { LowMsg, HighMsg, TotalMsgs, ActiveMsgs };
enum class IdxField : std::size_t { MsgNum, Board };
enum class HdrField : std::size_t {
  MsgNum, PrevReply, NextReply, TimesRead, StartBlock, NumBlocks, DestNet, DestNode,
  OrigNet, OrigNode, DestZone, OrigZone, Cost, MsgAttr, NetAttr, Board, PostTime,
  PostDate, WhoTo, WhoFrom, Subject
};
enum class TxtField : std::size_t { Length, Characters };
enum class ToIdxField : std::size_t { WhoTo };

extern const RecordLayout kMsgInfoLayout;
extern const RecordLayout kMsgIdxLayout;
extern const RecordLayout kMsgHdrLayout;
extern const RecordLayout kMsgTxtLayout;
extern const RecordLayout kMsgToIdxLayout;

// The five layouts in the order the base's files are tested for.
extern const std::array<const RecordLayout*, 5> kHudsonLayouts;

constexpr std::size_t kMsgInfoSize = 406;
constexpr std::size_t kMsgIdxSize = 3;
constexpr std::size_t kMsgHdrSize = 187;
constexpr std::size_t kMsgTxtSize = 256;
constexpr std::size_t kMsgToIdxSize = 36;
constexpr std::size_t kBoardCount = 200;
constexpr std::size_t kBlockTextMax = 255;

// MsgAttr bits.
constexpr std::uint8_t kHudsonAttrDeleted = 0x01;
constexpr std::uint8_t kHudsonAttrNetMail = 0x04;
constexpr std::uint8_t kHudsonAttrEchoOut = 0x20;  // echomail the scanner has yet to send on
constexpr std::uint8_t kHudsonAttrLocal = 0x40;
// MSGIDX.BBS's number of a deleted message.
constexpr std::uint16_t kHudsonDeletedNumber = 0xFFFF;

const RecordField& Field(InfoField id);
const RecordField& Field(IdxField id);
const RecordField& Field(HdrField id);
const RecordField& Field(TxtField id);
const RecordField& Field(ToIdxField id);

using MsgInfoImage = std::array<std::uint8_t, kMsgInfoSize>;
using MsgIdxImage = std::array<std::uint8_t, kMsgIdxSize>;
using MsgHdrImage = std::array<std::uint8_t, kMsgHdrSize>;
using MsgTxtImage = std::array<std::uint8_t, kMsgTxtSize>;
using MsgToIdxImage = std::array<std::uint8_t, kMsgToIdxSize>;

// MSGINFO.BBS counters. Boards are 1 to 200; any other board reads as 0 and
// is never written.
std::uint16_t InfoWord(std::span<const std::uint8_t> image, InfoField id);
void SetInfoWord(std::span<std::uint8_t> image, InfoField id, std::uint16_t value);
std::uint16_t ActiveMsgs(std::span<const std::uint8_t> image, std::size_t board);
void SetActiveMsgs(std::span<std::uint8_t> image, std::size_t board, std::uint16_t value);

MsgIdxImage EncodeMsgIdx(std::uint16_t msg_num, std::uint8_t board);
MsgHdrImage EncodeMsgHdr(const MsgHdrRecord& header);
MsgHdrRecord DecodeMsgHdr(std::span<const std::uint8_t> image);
MsgToIdxImage EncodeMsgToIdx(std::string_view who_to);

}  // namespace msgbase
}  // namespace vantrell
