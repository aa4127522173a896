/*
 * Collects the messages of one board that are newer than a given number into a MessageBatch. The
 * index is scanned first; each entry that fits leads to the header with the same record number,
 * and the header's StartBlock and NumBlocks lead to the text. Record reading happens between
 * taking and releasing a shared lock on MSGINFO.BBS. Trouble with the base as a whole ends the run
 * through Fail, while trouble with a single message is noted through Problem and the scan goes on.
 */
#include "msgbase/hudson_read.h"

#include <algorithm>
#include <string>

#include "msgbase/hudson_layout.h"
#include "msgbase/share_lock.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "session/byte_image.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// The byte past MSGINFO.BBS's record that every poster locks.
constexpr std::uint32_t kLockOffset = 407;
constexpr std::uint32_t kLockLength = 1;

// "MM-DD-YY" and "HH:MM" as "YYYY-MM-DD HH:MM:00"; the years 00-79 are 2000-2079.
std::string WrittenText(std::string_view date, std::string_view time) {
  // The fixed positions used below rely on these lengths; "07-04-93" with "18:05" becomes
  // "1993-07-04 18:05:00".
  if (date.size() != 8 || time.size() != 5) return {};
  const int year = (date[6] - '0') * 10 + (date[7] - '0');
  std::string text = year < 80 ? "20" : "19";
  text.append(date.substr(6, 2)).append("-").append(date.substr(0, 2)).append("-").append(date.substr(3, 2));
  text.append(" ").append(time).append(":00");
  return text;
}

// The header's origin as an address, empty when it names no node.
std::string OriginOf(const MsgHdrRecord& header) {
  if (header.OrigNet == 0 && header.OrigNode == 0) return {};
  return std::to_string(header.OrigZone) + ":" + std::to_string(header.OrigNet) + "/" +
         std::to_string(header.OrigNode);
}

// One run over the base's files, under the shared hold.
class HudsonReading {
 public:
  // Only a reference to the request is kept, so the request has to outlive the run.
  HudsonReading(std::string_view base_dir, std::uint8_t board, const ReadRequest& request)
      : base_dir_(base_dir), board_(board), request_(request) {}

  MessageBatch Run();

 private:
  bool Open(File& file, const RecordLayout& layout);
  void ReadAll();
  bool ReadMessage(std::size_t record, std::uint16_t number);
  void Fail(std::string_view what) { batch_.error = base_dir_ + ": " + std::string(what); }
  void Problem(std::uint32_t number, std::string_view what) {
    batch_.problems.push_back("message " + std::to_string(number) + ": " + std::string(what));
  }

  std::string base_dir_;
  std::uint8_t board_;
  const ReadRequest& request_;
  File info_, idx_, hdr_, txt_;
  MessageBatch batch_;
};

bool HudsonReading::Open(File& file, const RecordLayout& layout) {
  if (file.Open(base_dir_ + std::string(layout.file), File::Mode::Read) == 0) return true;
  Fail(std::string(layout.file) + " cannot be opened");
  return false;
}

MessageBatch HudsonReading::Run() {
  // Starts at the caller's position, so a run that fails or finds nothing does not move it back.
  batch_.highest = request_.after;
  if (board_ < 1 || board_ > kBoardCount) {
    Fail("board " + std::to_string(board_) + " is not one of 1 to 200");
    // A plain return would copy a member, hence the std::move; it gives batch_ away, so an object
    // serves for one Run.
    return std::move(batch_);
  }
  if (!Open(info_, kMsgInfoLayout) || !Open(idx_, kMsgIdxLayout) || !Open(hdr_, kMsgHdrLayout) ||
      !Open(txt_, kMsgTxtLayout))
    return std::move(batch_);
  if (LockRegionShared(info_, kLockOffset, kLockLength) != 0) {
    Fail("the base stayed locked by a poster");
    return std::move(batch_);
  }
  ReadAll();
  // ReadAll reports failure in batch_ and returns normally, so the lock is released on that path
  // too.
  PlatformUnlockRange(info_, kLockOffset, kLockLength);
  return std::move(batch_);
}

// The index as MSGINFO.BBS counts it, then each wanted message of the board.
void HudsonReading::ReadAll() {
  std::string info;
  if (!ReadBytesAt(info_, 0, kMsgInfoSize, &info)) return Fail("MSGINFO.BBS cannot be read");
  const std::uint16_t total = InfoWord(BytesOf(info), InfoField::TotalMsgs);
  std::string index;
  if (!ReadBytesAt(idx_, 0, std::size_t{total} * kMsgIdxSize, &index))
    return Fail("MSGIDX.BBS holds fewer records than MSGINFO.BBS counts");
  std::size_t passed = 0;
  // The limit counts matching index entries, not messages delivered: those deleted in the header,
  // mismatched or unwanted use it up too. A batch can therefore be shorter than the limit with
  // more still to read, and highest moves past the ones left out.
  for (std::size_t record = 0; record < total && passed < request_.limit; ++record) {
    const auto entry = BytesOf(index).subspan(record * kMsgIdxSize, kMsgIdxSize);
    const std::uint16_t number = ReadU16(entry, Field(IdxField::MsgNum).offset);
    if (number == kHudsonDeletedNumber || number <= request_.after) continue;
    if (ReadU8(entry, Field(IdxField::Board).offset) != board_) continue;
    ++passed;
    // A header that cannot be read stops the scan before highest takes in its number.
    if (!ReadMessage(record, number)) return;
    batch_.highest = std::max<std::uint32_t>(batch_.highest, number);
  }
}

bool HudsonReading::ReadMessage(std::size_t record, std::uint16_t number) {
  std::string image;
  if (!ReadBytesAt(hdr_, std::uint64_t{record} * kMsgHdrSize, kMsgHdrSize, &image)) {
    Fail("MSGHDR.BBS holds fewer records than MSGINFO.BBS counts");
    return false;
  }
  const MsgHdrRecord header = DecodeMsgHdr(BytesOf(image));
  if (header.MsgNum != number || header.Board != board_) {
    Problem(number, "MSGHDR.BBS and MSGIDX.BBS disagree");
    return true;
  }
  if (header.MsgAttr & kHudsonAttrDeleted) return true;
  StoredMessage message;
  message.number = number;
  message.from = header.WhoFrom.str();
  message.to = header.WhoTo.str();
  message.subject = header.Subject.str();
  message.written = WrittenText(header.PostDate.view(), header.PostTime.view());
  message.local = (header.MsgAttr & kHudsonAttrLocal) != 0;
  message.origin_address = OriginOf(header);
  // At this point want sees header fields only, with text, kludges and msgid still empty; a
  // refusal here saves reading the text.
  if (request_.want && !request_.want(message)) return true;

  const std::uint64_t blocks = header.NumBlocks;
  // Each block is counted as full, 255 characters, so the size is judged before any text is read.
  // A message over the limit is still delivered, with too_large set and no text.
  if (blocks * kBlockTextMax > kMaxTextBytes) {
    message.too_large = true;
  } else if (!ReadBytesAt(txt_, std::uint64_t{header.StartBlock} * kMsgTxtSize, blocks * kMsgTxtSize, &image)) {
    Problem(number, "the text lies past MSGTXT.BBS");
    return true;
  } else {
    for (std::uint64_t block = 0; block < blocks; ++block) {
      const auto bytes = BytesOf(image).subspan(block * kMsgTxtSize, kMsgTxtSize);
      const std::size_t length = ReadU8(bytes, Field(TxtField::Length).offset);
      const std::size_t at = Field(TxtField::Characters).offset;
      // A length byte is at most 255, so the characters cannot run past their 256-byte block.
      message.text.append(reinterpret_cast<const char*>(bytes.data()) + at, length);
    }
  }
  SplitKludges(message.text, message.kludges);
  for (const std::string& kludge : message.kludges) {
    if (!kludge.starts_with("MSGID: ")) continue;
    // Seven characters are the tag and its space; if several MSGID lines exist, the last one
    // stays.
    message.msgid = kludge.substr(7);
    // The MSGID names the zone and point the header's fields may lack.
    if (std::string address = MsgIdAddress(message.msgid); !address.empty()) message.origin_address = address;
  }
  batch_.messages.push_back(std::move(message));
  return true;
}

}  // namespace

MessageBatch ReadHudsonMessages(std::string_view base_dir, std::uint8_t board, const ReadRequest& request) {
  return HudsonReading(base_dir, board, request).Run();
}

}  // namespace msgbase
}  // namespace vantrell
