// The header of a Hudson message: MSGHDR.BBS's fields as values, which the
// poster fills and the record layout encodes.
#pragma once

#include <cstdint>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace msgbase {

struct MsgHdrRecord {
  std::uint16_t MsgNum = 0;
  std::uint16_t PrevReply = 0;
  std::uint16_t NextReply = 0;
  std::uint16_t TimesRead = 0;
  std::uint16_t StartBlock = 0;
  std::uint16_t NumBlocks = 0;
  std::uint16_t DestNet = 0;
  std::uint16_t DestNode = 0;
  std::uint16_t OrigNet = 0;
  std::uint16_t OrigNode = 0;
  std::uint8_t DestZone = 0;
  std::uint8_t OrigZone = 0;
  std::uint16_t Cost = 0;
  std::uint8_t MsgAttr = 0;
  std::uint8_t NetAttr = 0;
  std::uint8_t Board = 0;
  BoundedText<5> PostTime;
  BoundedText<8> PostDate;
  BoundedText<35> WhoTo;
  BoundedText<35> WhoFrom;
  BoundedText<72> Subject;
  friend bool operator==(const MsgHdrRecord&, const MsgHdrRecord&) = default;
};

}  // namespace msgbase
}  // namespace vantrell
