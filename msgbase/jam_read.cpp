/*
 * Turns a range of message numbers into slots of the .jdx index, and follows each slot to its
 * header and subfields in .jhr and its text in .jdt. ReadJamMessages makes one JamReading for each
 * call. Its Run locks and sizes the files, picks the slots and hands them to ReadRecords, which
 * passes each record to ReadMessage. All of them fill the same batch: damage in one message is
 * listed as a problem and the run goes on, while a failed read sets the error and ends it. The
 * sizes and base header taken under the lock are what later offsets are judged by, so the lock is
 * held until the last read.
 */
#include "msgbase/jam_read.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "msgbase/jam_layout.h"
#include "msgbase/share_lock.h"
#include "platform/files.h"
#include "platform/locks.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// The byte every writer of the area locks.
constexpr std::uint32_t kLockOffset = 0;
constexpr std::uint32_t kLockLength = 1;
// Index records read at a time.
constexpr std::size_t kIndexChunk = 512;

// Where a subfield's text goes in the message read.
struct SubfieldTarget {
  JamSubfieldId id;
  std::string StoredMessage::*member;
};
constexpr SubfieldTarget kSubfieldTargets[] = {
    {JamSubfieldId::SenderName, &StoredMessage::from},
    {JamSubfieldId::ReceiverName, &StoredMessage::to},
    {JamSubfieldId::Subject, &StoredMessage::subject},
    {JamSubfieldId::OAddress, &StoredMessage::origin_address},
    {JamSubfieldId::MsgId, &StoredMessage::msgid},
};
// Subfields that stand for a kludge line, with the kludge's name.
struct KludgeSubfield {
  JamSubfieldId id;
  std::string_view prefix;
};
// MsgId stands in both tables on purpose of use: one subfield fills msgid and also yields a
// "MSGID: " line among the kludges.
constexpr KludgeSubfield kKludgeSubfields[] = {
    {JamSubfieldId::MsgId, "MSGID: "}, {JamSubfieldId::ReplyId, "REPLY: "},
    {JamSubfieldId::Pid, "PID: "},     {JamSubfieldId::FtsKludge, ""},
    {JamSubfieldId::Flags, "FLAGS "},  {JamSubfieldId::TzUtcInfo, "TZUTC: "},
};

// A JAM stamp (seconds since 1970 counted in local time) as text.
std::string StampText(std::uint32_t seconds) {
  const std::time_t value = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The stamp already counts local time, so a conversion through the time zone would shift it a
  // second time. 90000 becomes 1970-01-02 01:00:00 wherever it runs.
  gmtime_r(&value, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// One run over an area's three files, under the shared hold.
class JamReading {
 public:
  JamReading(std::string_view base, const ReadRequest& request) : base_(base), request_(request) {}

  MessageBatch Run();

 private:
  bool OpenAndSize();
  void ReadRecords(std::uint64_t first, std::uint64_t end);
  // False when the run must stop (an unreadable file).
  bool ReadMessage(std::uint32_t number, const JamIndexRecord& record);
  void Problem(std::uint32_t number, std::string_view what) {
    batch_.problems.push_back("message " + std::to_string(number) + ": " + std::string(what));
  }
  // Only records the error; the caller must return to end the run.
  void Fail(std::string_view what) { batch_.error = base_ + ": " + std::string(what); }

  std::string base_;
  // A reference, so the request must outlive the reading.
  const ReadRequest& request_;
  File jhr_, jdt_, jdx_;
  std::uint64_t jhr_size_ = 0, jdt_size_ = 0, jdx_size_ = 0;
  JamBaseHeader base_header_;
  MessageBatch batch_;
};

// Opens the three files for reading and holds the area; false with the error set.
bool JamReading::OpenAndSize() {
  for (auto [file, ext] : {std::pair{&jhr_, kJamHeaderExt}, std::pair{&jdt_, kJamTextExt},
                           std::pair{&jdx_, kJamIndexExt}}) {
    if (file->Open(base_ + std::string(ext), File::Mode::Read) != 0) {
      Fail(std::string(ext) + " cannot be opened");
      return false;
    }
  }
  // The lock comes before the sizes, so that no post can grow the files between measuring and
  // reading them.
  if (LockRegionShared(jhr_, kLockOffset, kLockLength) != 0) {
    Fail("the area stayed locked by a writer");
    return false;
  }
  std::string image;
  if (jhr_.Size(&jhr_size_) != 0 || jdt_.Size(&jdt_size_) != 0 || jdx_.Size(&jdx_size_) != 0) {
    Fail("the area's files cannot be sized");
  } else if (!ReadBytesAt(jhr_, 0, kJamBaseHeaderSize, &image) || !HasJamSignature(BytesOf(image))) {
    Fail("not a JAM area");
  } else {
    base_header_ = DecodeJamBase(BytesOf(image));
    return true;
  }
  // Failures after the lock was taken end here and release it; the earlier returns hold nothing.
  // Run therefore does not unlock when this method returns false.
  PlatformUnlockRange(jhr_, kLockOffset, kLockLength);
  return false;
}

MessageBatch JamReading::Run() {
  batch_.highest = request_.after;
  if (!OpenAndSize()) return std::move(batch_);
  // Whole index records only: a cut-short last one is a crash's leftover.
  const std::uint64_t records = jdx_size_ / kJamIndexSize;
  const std::uint64_t first = base_header_.BaseMsgNum;
  // Slot 0 holds message BaseMsgNum. With a base of 1 and after at 10, start is slot 10, which is
  // message 11; an after below the base starts at slot 0.
  const std::uint64_t start = request_.after < first ? 0 : std::uint64_t{request_.after} + 1 - first;
  // The limit counts index slots, not messages returned: empty, deleted and declined ones use it
  // up too.
  const std::uint64_t end = std::min<std::uint64_t>(records, start + request_.limit);
  if (start < end) ReadRecords(start, end);
  PlatformUnlockRange(jhr_, kLockOffset, kLockLength);
  return std::move(batch_);
}

// Index records [first, end), a chunk at a time.
void JamReading::ReadRecords(std::uint64_t first, std::uint64_t end) {
  std::string chunk;
  for (std::uint64_t at = first; at < end; at += kIndexChunk) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kIndexChunk, end - at));
    if (!ReadBytesAt(jdx_, at * kJamIndexSize, count * kJamIndexSize, &chunk)) return Fail(".jdx cannot be read");
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t number = base_header_.BaseMsgNum + at + i;
      if (number > 0xFFFFFFFFu) return;
      const JamIndexRecord record = DecodeJamIndex(BytesOf(chunk).subspan(i * kJamIndexSize, kJamIndexSize));
      // Leaves before highest moves, so a message that could not be read is not counted as passed.
      if (!ReadMessage(static_cast<std::uint32_t>(number), record)) return;
      // Moves on for skipped and damaged messages as well, so a batch without messages can still
      // report progress.
      batch_.highest = static_cast<std::uint32_t>(number);
    }
  }
}

bool JamReading::ReadMessage(std::uint32_t number, const JamIndexRecord& record) {
  if (record.Empty()) return true;
  // The sum is made in 64 bits, since an offset near 0xFFFFFFFF would wrap to a small number and
  // pass the check.
  if (record.HeaderOffset < kJamBaseHeaderSize || std::uint64_t{record.HeaderOffset} + kJamMsgHeaderSize > jhr_size_) {
    Problem(number, "the index points past the header file");
    return true;
  }
  std::string fixed;
  if (!ReadBytesAt(jhr_, record.HeaderOffset, kJamMsgHeaderSize, &fixed)) {
    Fail(".jhr cannot be read");
    return false;
  }
  if (!HasJamSignature(BytesOf(fixed))) {
    Problem(number, "no message header where the index points");
    return true;
  }
  const JamMsgHeader header = DecodeJamMsgHeader(BytesOf(fixed));
  if (header.Attribute & kJamAttrDeleted) return true;
  const std::uint64_t subfields_at = std::uint64_t{record.HeaderOffset} + kJamMsgHeaderSize;
  // Tested before the read, because the length comes from the file and sets how much is read.
  if (header.SubfieldLen > kMaxSubfieldBytes || subfields_at + header.SubfieldLen > jhr_size_) {
    Problem(number, "the header's subfields run past their bound or the file");
    return true;
  }
  std::string subfield_bytes;
  if (!ReadBytesAt(jhr_, subfields_at, header.SubfieldLen, &subfield_bytes)) {
    Fail(".jhr cannot be read");
    return false;
  }
  std::vector<JamSubfieldRead> subfields;
  // Noted as a problem, yet the message goes on with the subfields that were decoded.
  if (!DecodeJamSubfields(subfield_bytes, &subfields)) Problem(number, "a subfield runs past the header");

  StoredMessage message;
  message.number = number;
  message.written = StampText(header.DateWritten);
  message.local = (header.Attribute & kJamAttrLocal) != 0;
  for (const JamSubfieldRead& subfield : subfields) {
    // The first value that is not empty wins; a repeated subfield does not replace it.
    for (const SubfieldTarget& target : kSubfieldTargets)
      if (static_cast<std::uint16_t>(target.id) == subfield.lo_id && (message.*target.member).empty())
        message.*target.member = std::string(subfield.data);
    for (const KludgeSubfield& kludge : kKludgeSubfields)
      if (static_cast<std::uint16_t>(kludge.id) == subfield.lo_id)
        message.kludges.push_back(std::string(kludge.prefix) + std::string(subfield.data));
  }
  // Asked before the text is read, so a declined message costs no .jdt read. The filter sees the
  // header's fields, but text is still empty and msgid lacks one found only in the text.
  if (request_.want && !request_.want(message)) return true;

  if (std::uint64_t{header.Offset} + header.TxtLen > jdt_size_) {
    Problem(number, "the text lies past the text file");
    return true;
  }
  // An oversized message is still returned, flagged and without its text.
  if (header.TxtLen > kMaxTextBytes) {
    message.too_large = true;
  } else if (!ReadBytesAt(jdt_, header.Offset, header.TxtLen, &message.text)) {
    Fail(".jdt cannot be read");
    return false;
  }
  SplitKludges(message.text, message.kludges);
  // Used only when no header subfield gave an id. The loop does not stop at a match, so the last
  // "MSGID: " line counts, less its 7-character prefix.
  if (message.msgid.empty())
    for (const std::string& kludge : message.kludges)
      if (kludge.starts_with("MSGID: ")) message.msgid = kludge.substr(7);
  batch_.messages.push_back(std::move(message));
  return true;
}

}  // namespace

MessageBatch ReadJamMessages(std::string_view base, const ReadRequest& request) {
  return JamReading(base, request).Run();
}

}  // namespace msgbase
}  // namespace vantrell
