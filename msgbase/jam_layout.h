// The records of a JAM message area, declared once as data (field, offset,
// size): the base header at the start of the .jhr file, the fixed part of a
// message header, the subfield header and the .jdx index record; the values
// they hold, the subfield kinds, the attribute bits and the JAM CRC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/record_field.h"
#include "platform/clock.h"

namespace vantrell {
inline namespace msgbase {

constexpr std::size_t kJamBaseHeaderSize = 1024;
constexpr std::size_t kJamMsgHeaderSize = 76;
constexpr std::size_t kJamSubfieldHeaderSize = 8;
constexpr std::size_t kJamIndexSize = 8;

// The signature that opens the base header and every message header.
constexpr std::array<std::uint8_t, 4> kJamSignature = {'J', 'A', 'M', 0};
// A CRC field that stands for no text (no password, no MSGID).
constexpr std::uint32_t kJamNoCrc = 0xFFFFFFFFu;
// An index record of this value twice stands for no message.
constexpr std::uint32_t kJamNoMessage = 0xFFFFFFFFu;
constexpr std::uint16_t kJamRevision = 1;

// Attribute bits.
constexpr std::uint32_t kJamAttrLocal = 0x00000001u;
constexpr std::uint32_t kJamAttrTypeLocal = 0x00800000u;  // a local-only area
constexpr std::uint32_t kJamAttrTypeEcho = 0x01000000u;   // a conference area
constexpr std::uint32_t kJamAttrTypeNet = 0x02000000u;
constexpr std::uint32_t kJamAttrDeleted = 0x80000000u;

// Field positions, in the order of the layout tables.
enum class JamBaseField : std::size_t {
  Signature, DateCreated, ModCounter, ActiveMsgs, PasswordCrc, BaseMsgNum, Reserved
};
enum class JamHdrField : std::size_t {
  Signature, Revision, ReservedWord, SubfieldLen, TimesRead, MsgIdCrc, ReplyCrc, ReplyTo,
  Reply1st, ReplyNext, DateWritten, DateReceived, DateProcessed, MessageNumber, Attribute,
  Attribute2, Offset, TxtLen, PasswordCrc, Cost
};
enum class JamSubfieldField : std::size_t { LoId, HiId, DatLen };
enum class JamIdxField : std::size_t { ReceiverCrc, HeaderOffset };

extern const RecordLayout kJamBaseHeaderLayout;
extern const RecordLayout kJamMsgHeaderLayout;
extern const RecordLayout kJamSubfieldLayout;
extern const RecordLayout kJamIndexLayout;

const RecordField& Field(JamBaseField id);
const RecordField& Field(JamHdrField id);
const RecordField& Field(JamSubfieldField id);
const RecordField& Field(JamIdxField id);

// The four files of an area, by the extension added to its base path.
inline constexpr std::string_view kJamHeaderExt = ".jhr";
inline constexpr std::string_view kJamTextExt = ".jdt";
inline constexpr std::string_view kJamIndexExt = ".jdx";
inline constexpr std::string_view kJamLastReadExt = ".jlr";

using JamBaseImage = std::array<std::uint8_t, kJamBaseHeaderSize>;
using JamMsgHeaderImage = std::array<std::uint8_t, kJamMsgHeaderSize>;
using JamIndexImage = std::array<std::uint8_t, kJamIndexSize>;

// The base header's values; the signature and the reserved bytes are the
// layout's own.
struct JamBaseHeader {
  std::uint32_t DateCreated = 0;
  std::uint32_t ModCounter = 0;
  std::uint32_t ActiveMsgs = 0;
  std::uint32_t PasswordCrc = kJamNoCrc;
  std::uint32_t BaseMsgNum = 1;
  friend bool operator==(const JamBaseHeader&, const JamBaseHeader&) = default;
};

// The fixed part of a message header as values; SubfieldLen counts the
// subfields that follow it in the file.
struct JamMsgHeader {
  std::uint16_t Revision = kJamRevision;
  std::uint16_t ReservedWord = 0;
  std::uint32_t SubfieldLen = 0;
  std::uint32_t TimesRead = 0;
  std::uint32_t MsgIdCrc = kJamNoCrc;
  std::uint32_t ReplyCrc = kJamNoCrc;
  std::uint32_t ReplyTo = 0;
  std::uint32_t Reply1st = 0;
  std::uint32_t ReplyNext = 0;
  std::uint32_t DateWritten = 0;
  std::uint32_t DateReceived = 0;
  std::uint32_t DateProcessed = 0;
  std::uint32_t MessageNumber = 0;
  std::uint32_t Attribute = 0;
  std::uint32_t Attribute2 = 0;
  std::uint32_t Offset = 0;
  std::uint32_t TxtLen = 0;
  std::uint32_t PasswordCrc = kJamNoCrc;
  std::uint32_t Cost = 0;
  friend bool operator==(const JamMsgHeader&, const JamMsgHeader&) = default;
};

struct JamIndexRecord {
  std::uint32_t ReceiverCrc = kJamNoMessage;
  std::uint32_t HeaderOffset = kJamNoMessage;
  bool Empty() const { return ReceiverCrc == kJamNoMessage && HeaderOffset == kJamNoMessage; }
  friend bool operator==(const JamIndexRecord&, const JamIndexRecord&) = default;
};

// The subfields a local poster writes, with the most bytes each may hold,
// and those a reader meets in what a tosser wrote.
enum class JamSubfieldId : std::uint16_t {
  OAddress = 0, DAddress = 1, SenderName = 2, ReceiverName = 3, MsgId = 4, ReplyId = 5, Subject = 6,
  Pid = 7, FtsKludge = 2000, SeenBy2D = 2001, Path2D = 2002, Flags = 2003, TzUtcInfo = 2004
};
struct JamSubfieldKind {
  JamSubfieldId id;
  std::string_view name;
  std::size_t limit;
};
extern const std::span<const JamSubfieldKind> kJamSubfieldKinds;

struct JamSubfield {
  JamSubfieldId id;
  std::string_view data;
};

// The image begins with the JAM signature.
bool HasJamSignature(std::span<const std::uint8_t> image);

JamBaseImage EncodeJamBase(const JamBaseHeader& header);
JamBaseHeader DecodeJamBase(std::span<const std::uint8_t> image);
JamMsgHeaderImage EncodeJamMsgHeader(const JamMsgHeader& header);
JamMsgHeader DecodeJamMsgHeader(std::span<const std::uint8_t> image);
JamIndexImage EncodeJamIndex(const JamIndexRecord& record);
JamIndexRecord DecodeJamIndex(std::span<const std::uint8_t> image);

// The subfields one after another, each cut to its kind's limit.
std::string EncodeJamSubfields(std::span<const JamSubfield> subfields);

// One subfield as read back; the data views the header's bytes.
struct JamSubfieldRead {
  std::uint16_t lo_id;
  std::string_view data;
};
// The subfields of a header's subfield bytes in order; false (and what came
// before) when one claims more bytes than are left.
bool DecodeJamSubfields(std::string_view bytes, std::vector<JamSubfieldRead>* subfields);

// The JAM CRC of a text: CRC-32 of its bytes with A-Z taken as a-z, preset
// FFFFFFFFh, no final inversion.
std::uint32_t JamCrc(std::string_view text);

// A local time as JAM stamps it: seconds since 1970 counted in local time.
std::uint32_t JamLocalSeconds(const TimeOfDay& time);
// The TZUTCINFO text of an offset from UTC in minutes: "-0500", "0100".
std::string JamUtcOffsetText(int minutes);

}  // namespace msgbase
}  // namespace vantrell
