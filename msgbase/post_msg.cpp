#include "msgbase/post_msg.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "msgbase/hudson_layout.h"
#include "msgbase/share_lock.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace msgbase {

MsgHdrRecord PostHeader;
std::array<BoundedText<80>, 211> PostText;

namespace {

// Ctrl-A, the kit's identification, CR: 20 characters.
constexpr std::string_view kIdentificationLine = "\x01PID: Morrix 4.1/bA\r";

// The whole base is claimed by one byte just beyond MSGINFO.BBS's record.
constexpr std::uint32_t kLockOffset = 407;
constexpr std::uint32_t kLockLength = 1;

// DOS "seek error", for a position before the start of a file.
constexpr int kSeekError = 25;
// Reading past the end of a record file.
constexpr int kReadPastEnd = 100;

constexpr std::size_t kLastLine = 210;
// Message numbers and StartBlock are words; this value cannot be exceeded.
constexpr std::uint32_t kWordLimit = 65535;

enum PostResult : std::uint16_t {
  kPosted = 0,
  kNoHudsonHost = 1,
  kInfoFailed = 2,
  kIdxFailed = 3,
  kHdrFailed = 4,
  kTxtFailed = 5,
  kToIdxFailed = 6,
  kLockRefused = 7,
  kBoardOutOfRange = 8,
};

// One file of the base, read and written as fixed-size records from a
// current record position, as the base's other programs treat it.
class RecordFile {
 public:
  RecordFile(std::size_t record_size, std::string_view name) : record_size_(record_size), name_(name) {}

  int Open(std::string_view name) { return file_.Open(name, File::Mode::ReadWrite); }
  int Close() { return file_.Close(); }
  File& Handle() { return file_; }
  // The name the trace gives the file ("MsgIdx").
  std::string_view Name() const { return name_; }

  // Learns the file's size.
  int Measure() { return file_.Size(&size_); }
  std::uint64_t Records() const { return size_ / record_size_; }
  // Records a reader positioned at the end would count, a partial one included.
  std::uint64_t RecordsToEnd() const { return (size_ + record_size_ - 1) / record_size_; }
  std::uint64_t Bytes() const { return size_; }

  int Seek(std::int64_t record) {
    if (record < 0) return kSeekError;
    if (int error = Measure()) return error;
    position_ = static_cast<std::uint64_t>(record);
    return 0;
  }
  int SeekRecordCount() {
    if (int error = Measure()) return error;
    position_ = Records();
    return 0;
  }
  bool AtEnd() const { return position_ * record_size_ >= size_; }
  std::uint64_t Position() const { return position_; }

  int Read(std::span<std::uint8_t> record) {
    std::size_t got = 0;
    if (int error = file_.ReadAt(position_ * record_size_, record.data(), record_size_, &got)) return error;
    if (got < record_size_) return kReadPastEnd;
    ++position_;
    return 0;
  }
  // Reads count whole records from record first into bytes.
  int ReadRecords(std::uint64_t first, std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.resize(count * record_size_);
    std::size_t got = 0;
    if (int error = file_.ReadAt(first * record_size_, bytes.data(), bytes.size(), &got)) return error;
    return got < bytes.size() ? kReadPastEnd : 0;
  }
  int Write(std::span<const std::uint8_t> record) {
    written_ = true;
    if (int error = file_.WriteAt(position_ * record_size_, record.data(), record_size_)) return error;
    ++position_;
    size_ = std::max(size_, position_ * record_size_);
    return 0;
  }

  // Cuts the file to records whole records: the tail an unfinished post left.
  int CutTo(std::uint64_t records) {
    if (int error = file_.Truncate(records * record_size_)) return error;
    size_ = records * record_size_;
    return 0;
  }
  // The size a failed post puts the file back to: what it holds now.
  void MarkStart() { start_size_ = size_; }
  // Cuts a file that was written to back to its size before the post.
  int Restore() {
    if (!written_ || !start_size_) return 0;
    return file_.Truncate(*start_size_);
  }
  int SyncData() { return file_.DataSync(); }

 private:
  File file_;
  std::size_t record_size_;
  std::string_view name_;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> start_size_;
  bool written_ = false;
};

// Why a post stopped: the trace line and the result code.
struct Refusal {
  Text line;
  std::uint16_t result;
};
using Step = std::optional<Refusal>;

// No refusal for 0; otherwise "Error " + number + suffix with the result code.
Step Failed(int error, std::string_view suffix, std::uint16_t result) {
  if (error == 0) return std::nullopt;
  return Refusal{"Error " + NumToText(error) + suffix, result};
}

// Headers read at a time when the text ends of all of them are needed.
constexpr std::size_t kHeadersPerRead = 1024;

// One post: the five open files, the counters as read and as advanced, and
// what a roll-back needs.
//
// The order keeps the base sound whatever moment a kill or a power cut
// stops it: the text blocks, the header, the index and the addressee index
// are appended and made durable first, and only then does MSGINFO.BBS count
// the message. Until that last write every reader sees the base as it was;
// what the unfinished post appended lies past MSGINFO's counts, and the next
// post cuts it back before it appends its own.
class Posting {
 public:
  Posting(std::uint16_t line_count, std::string_view base_dir)
      : line_count_(line_count), base_dir_(base_dir) {}

  std::uint16_t Run();

 private:
  std::string PathOf(const RecordLayout& layout) const { return base_dir_ + std::string(layout.file); }
  void OpenOrEnd(RecordFile& file, const RecordLayout& layout);
  Step Update();
  Step CheckRead();
  Step CheckLimits();
  Step MeasureTail();
  Step CutBackTail();
  Step TextEndOfAll(std::uint64_t* end);
  Step AppendIndex();
  Step ReadLastHeader();
  Step AppendText();
  Step AppendHeader();
  Step AppendAddressee();
  Step SyncAppends();
  Step AdvanceInfo();
  Step SeekToEnd(RecordFile& file, std::string_view seek_suffix, std::string_view move_suffix,
                 std::uint16_t result);
  void RollBack();
  void CloseAll();

  std::uint16_t line_count_;
  std::string base_dir_;
  RecordFile info_{kMsgInfoSize, "MsgInfo"};
  RecordFile idx_{kMsgIdxSize, "MsgIdx"};
  RecordFile hdr_{kMsgHdrSize, "MsgHdr"};
  RecordFile txt_{kMsgTxtSize, "MsgTxt"};
  RecordFile to_idx_{kMsgToIdxSize, "MsgToIdx"};
  MsgInfoImage original_info_{};
  MsgInfoImage info_record_{};
  bool appending_ = false;
  bool info_advanced_ = false;
  std::uint16_t total_msgs_ = 0;
  std::uint16_t high_msg_ = 0;
  // Where the text of the last message MSGINFO.BBS counts ends, and where
  // the text of every counted message ends, in blocks.
  std::uint64_t last_text_end_ = 0;
  std::uint64_t text_end_ = 0;
};

// Takes the lock, runs the update, and on a refusal puts the base back
// before the lock is released and the files closed.
std::uint16_t Posting::Run() {
  IoCheck(info_.Open(PathOf(kMsgInfoLayout)), PathOf(kMsgInfoLayout));

  DebugLog("Locking Message Base");
  std::uint16_t locked = LockRegion(info_.Handle(), kLockOffset, kLockLength);
  DebugLog("Returned " + WordToText(locked));
  if (locked > 0) {
    IoCheck(info_.Close(), PathOf(kMsgInfoLayout));
    return kLockRefused;
  }

  DebugLog("Assigning and Opening Message Base Files");
  OpenOrEnd(idx_, kMsgIdxLayout);
  OpenOrEnd(hdr_, kMsgHdrLayout);
  OpenOrEnd(txt_, kMsgTxtLayout);
  OpenOrEnd(to_idx_, kMsgToIdxLayout);

  if (Step refusal = Update()) {
    DebugLog(refusal->line);
    if (appending_) RollBack();
    UnlockRegion(info_.Handle(), kLockOffset, kLockLength);
    CloseAll();
    return refusal->result;
  }

  DebugLog("Unlocking Message Base");
  UnlockRegion(info_.Handle(), kLockOffset, kLockLength);
  CloseAll();
  DebugLog("Finished PostMsg Function");
  return kPosted;
}

// An open that fails ends the door, the lock released first.
void Posting::OpenOrEnd(RecordFile& file, const RecordLayout& layout) {
  if (int error = file.Open(PathOf(layout))) {
    UnlockRegion(info_.Handle(), kLockOffset, kLockLength);
    IoCheck(error, PathOf(layout));
  }
}

// The checks, the cut-back of an unfinished post, the appends made durable,
// and last the counters; the first step that fails stops it.
Step Posting::Update() {
  if (Step failed = Failed(info_.Read(info_record_), " Reading MsgInfo.BBS", kInfoFailed)) return failed;
  original_info_ = info_record_;

  if (Step failed = Failed(hdr_.Measure(), " Seeking MsgHdr.BBS", kHdrFailed)) return failed;
  total_msgs_ = InfoWord(info_record_, InfoField::TotalMsgs);
  DebugLog("Hdr Records : " + NumToText(static_cast<std::int32_t>(hdr_.Records())));
  DebugLog("MsgInfo Says # msgs is " + WordToText(total_msgs_));

  // A freshly created base counts nothing and has no header to check.
  if (total_msgs_ > 0)
    if (Step failed = CheckRead()) return failed;
  if (Step failed = MeasureTail()) return failed;
  if (Step failed = CheckLimits()) return failed;
  if (Step failed = CutBackTail()) return failed;

  high_msg_ = static_cast<std::uint16_t>(InfoWord(info_record_, InfoField::HighMsg) + 1);
  PostHeader.MsgNum = high_msg_;
  DebugLog("New Msg Number is " + WordToText(high_msg_));
  if (Step failed = ReadLastHeader()) return failed;
  // One call per file: g++ 12 at -O3 misreads the same four calls made
  // through a list of pointers as a write past the first file.
  idx_.MarkStart();
  hdr_.MarkStart();
  txt_.MarkStart();
  to_idx_.MarkStart();
  appending_ = true;
  if (Step failed = AppendText()) return failed;
  if (Step failed = AppendHeader()) return failed;
  if (Step failed = AppendIndex()) return failed;
  if (Step failed = AppendAddressee()) return failed;
  if (Step failed = SyncAppends()) return failed;
  return AdvanceInfo();
}

// The header MSGINFO.BBS claims as the last one must be readable; where its
// text ends is kept for the cut-back.
Step Posting::CheckRead() {
  std::int64_t last = static_cast<std::int64_t>(total_msgs_) - 1;
  if (Step failed = Failed(hdr_.Seek(last), " Seeking MsgHdr.BBS", kHdrFailed)) return failed;
  MsgHdrImage header{};
  if (int error = hdr_.Read(header)) {
    DebugLog("Seek(Msg_Hdr_Z," + NumToText(static_cast<std::int32_t>(last)) + ");");
    return Failed(error, " Reading MsgHdr.BBS Board #" + WordToText(PostHeader.Board), kHdrFailed);
  }
  MsgHdrRecord decoded = DecodeMsgHdr(header);
  last_text_end_ = std::uint64_t{decoded.StartBlock} + decoded.NumBlocks;
  return std::nullopt;
}

// The text end of every message MSGINFO.BBS counts: a message edited in
// place may have its text after the last one's.
Step Posting::TextEndOfAll(std::uint64_t* end) {
  *end = 0;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t first = 0; first < total_msgs_; first += kHeadersPerRead) {
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadersPerRead, total_msgs_ - first));
    if (Step failed = Failed(hdr_.ReadRecords(first, count, bytes), " Reading MsgHdr", kHdrFailed)) return failed;
    for (std::size_t i = 0; i < count; ++i) {
      MsgHdrRecord header = DecodeMsgHdr(std::span<const std::uint8_t>(bytes).subspan(i * kMsgHdrSize, kMsgHdrSize));
      *end = std::max<std::uint64_t>(*end, std::uint64_t{header.StartBlock} + header.NumBlocks);
    }
  }
  return std::nullopt;
}

// What a post stopped part-way leaves behind lies past MSGINFO.BBS's counts:
// at most one record (or part of one) at the end of each index and of the
// header file, and text blocks past every counted message's text. A base
// that disagrees with its counts in any other way was not left so by a
// post, and is refused untouched.
Step Posting::MeasureTail() {
  struct Counted {
    RecordFile* file;
    std::uint16_t result;
  };
  const Counted counted[] = {{&idx_, kIdxFailed}, {&hdr_, kHdrFailed}, {&to_idx_, kToIdxFailed}};
  for (const Counted& c : counted) {
    if (Step failed = Failed(c.file->Measure(), " Seeking " + Text(c.file->Name()), c.result)) return failed;
    std::uint64_t records = c.file->RecordsToEnd();
    if (c.file->Records() < total_msgs_ || records > std::uint64_t{total_msgs_} + 1)
      return Refusal{Text(c.file->Name()) + ".BBS holds " + NumToText(static_cast<std::int32_t>(records)) +
                         " records for " + WordToText(total_msgs_) + " messages",
                     c.result};
  }
  if (Step failed = Failed(txt_.Measure(), " Seeking MsgTxt", kTxtFailed)) return failed;
  if (txt_.Records() < last_text_end_)
    return Refusal{"MsgTxt.BBS ends before the text of message " + WordToText(total_msgs_), kTxtFailed};
  text_end_ = last_text_end_;
  if (txt_.Bytes() > text_end_ * kMsgTxtSize)
    if (Step failed = TextEndOfAll(&text_end_)) return failed;
  if (txt_.Records() < text_end_)
    return Refusal{"MsgTxt.BBS ends before the text of an earlier message", kTxtFailed};
  return std::nullopt;
}

// Cuts the tail MeasureTail found, with one trace line naming each file cut.
Step Posting::CutBackTail() {
  struct Cut {
    RecordFile* file;
    std::uint64_t records;
    std::size_t record_size;
    std::uint16_t result;
  };
  const Cut cuts[] = {{&idx_, total_msgs_, kMsgIdxSize, kIdxFailed},
                      {&hdr_, total_msgs_, kMsgHdrSize, kHdrFailed},
                      {&txt_, text_end_, kMsgTxtSize, kTxtFailed},
                      {&to_idx_, total_msgs_, kMsgToIdxSize, kToIdxFailed}};
  Text cut_line;
  for (const Cut& c : cuts) {
    std::uint64_t keep = c.records * c.record_size;
    if (c.file->Bytes() <= keep) continue;
    cut_line += (cut_line.empty() ? "" : ", ") + Text(c.file->Name()) + " " +
                NumToText(static_cast<std::int32_t>(c.file->Bytes())) + " to " +
                NumToText(static_cast<std::int32_t>(keep));
    if (Step failed = Failed(c.file->CutTo(c.records), " Cutting Back " + Text(c.file->Name()), c.result))
      return failed;
  }
  if (!cut_line.empty()) DebugLog("Cut Back Unfinished Post : " + cut_line + " bytes");
  return std::nullopt;
}

// A new number or a new StartBlock must still fit in a word.
Step Posting::CheckLimits() {
  bool counter_full = InfoWord(info_record_, InfoField::HighMsg) >= kWordLimit ||
                      total_msgs_ >= kWordLimit || ActiveMsgs(info_record_, PostHeader.Board) >= kWordLimit;
  if (counter_full) return Refusal{"MsgInfo.BBS counters are at their limit", kInfoFailed};
  if (text_end_ >= kWordLimit) return Refusal{"MsgTxt.BBS holds its limit of blocks", kTxtFailed};
  return std::nullopt;
}

// Positions a file at its end: at its record count, then on by whole
// records while a partial record is left.
Step Posting::SeekToEnd(RecordFile& file, std::string_view seek_suffix, std::string_view move_suffix,
                        std::uint16_t result) {
  if (Step failed = Failed(file.SeekRecordCount(), seek_suffix, result)) return failed;
  while (!file.AtEnd()) {
    DebugLog("Seeking...");
    std::int64_t next = static_cast<std::int64_t>(file.Position()) + 1;
    if (Step failed = Failed(file.Seek(next), move_suffix, result)) return failed;
  }
  return std::nullopt;
}

// Reads the last header as a check; an empty base has none.
Step Posting::ReadLastHeader() {
  DebugLog("Seek MsgHdr");
  if (Step failed = SeekToEnd(hdr_, " Seeking MsgHdr(2)", " Seeking MsgHdr(3)", kHdrFailed)) return failed;
  if (total_msgs_ == 0) return std::nullopt;
  std::int64_t back = static_cast<std::int64_t>(hdr_.Position()) - 1;
  if (Step failed = Failed(hdr_.Seek(back), " Seeking MsgHdr(4)", kHdrFailed)) return failed;
  DebugLog("Read MsgHdr");
  MsgHdrImage header{};
  return Failed(hdr_.Read(header), " Reading MsgHdr", kHdrFailed);
}

// The identification line and the text lines, cut into 255-character
// blocks with no regard to line ends.
Step Posting::AppendText() {
  DebugLog("Seek MsgTxt");
  if (Step failed = SeekToEnd(txt_, " Seeking MsgTxt", " Seeking MsgTxt(1)", kTxtFailed)) return failed;
  DebugLog("Gather and write message text");
  const std::size_t length_at = Field(TxtField::Length).offset;
  const std::size_t text_at = Field(TxtField::Characters).offset;
  MsgTxtImage block{};
  std::size_t filled = 0;
  std::uint16_t blocks = 0;
  std::size_t last_line = std::min<std::size_t>(line_count_, kLastLine);
  for (std::size_t line = 0; line <= last_line; ++line) {
    for (char c : PostText[line].view()) {
      block[text_at + filled++] = static_cast<std::uint8_t>(c);
      if (filled < kBlockTextMax) continue;
      DebugLog("Writing Text");
      block[length_at] = static_cast<std::uint8_t>(filled);
      if (Step failed = Failed(txt_.Write(block), " Writing MsgTxt", kTxtFailed)) return failed;
      ++blocks;
      block.fill(0);
      filled = 0;
    }
  }
  if (filled > 0) {
    DebugLog("Writing Text");
    block[length_at] = static_cast<std::uint8_t>(filled);
    if (Step failed = Failed(txt_.Write(block), " Writing MsgTxt(1)", kTxtFailed)) return failed;
    ++blocks;
  }
  PostHeader.StartBlock = static_cast<std::uint16_t>(txt_.Position() - blocks);
  PostHeader.NumBlocks = blocks;
  return std::nullopt;
}

// MSGHDR.BBS gains the header, pointing at the blocks just written.
Step Posting::AppendHeader() {
  DebugLog("Seek HDR");
  if (Step failed = SeekToEnd(hdr_, " Seeking MsgHdr(5)", " Seeking MsgHdr(6)", kHdrFailed)) return failed;
  DebugLog("Write HDR");
  return Failed(hdr_.Write(EncodeMsgHdr(PostHeader)), " Writing MsgHdr", kHdrFailed);
}

// MSGIDX.BBS gains the number and board.
Step Posting::AppendIndex() {
  DebugLog("Seek MsgIdx");
  if (Step failed = SeekToEnd(idx_, " Seeking MsgIdx(1)", " Seeking MsgIdx(2)", kIdxFailed)) return failed;
  DebugLog("Write MsgIdx");
  return Failed(idx_.Write(EncodeMsgIdx(high_msg_, PostHeader.Board)), " Writing MsgIdx", kIdxFailed);
}

// MSGTOIDX.BBS gains the addressee.
Step Posting::AppendAddressee() {
  DebugLog("Seek IDX");
  if (Step failed = SeekToEnd(to_idx_, " Seeking MsgToIdx", " Seeking MsgToIdx(1)", kToIdxFailed))
    return failed;
  DebugLog("Write IDX");
  return Failed(to_idx_.Write(EncodeMsgToIdx(PostHeader.WhoTo.view())), " Writing MsgToIdx", kToIdxFailed);
}

// Everything appended reaches the disk before MSGINFO.BBS counts it.
Step Posting::SyncAppends() {
  if (Step failed = Failed(txt_.SyncData(), " Syncing MsgTxt", kTxtFailed)) return failed;
  if (Step failed = Failed(hdr_.SyncData(), " Syncing MsgHdr", kHdrFailed)) return failed;
  if (Step failed = Failed(idx_.SyncData(), " Syncing MsgIdx", kIdxFailed)) return failed;
  return Failed(to_idx_.SyncData(), " Syncing MsgToIdx", kToIdxFailed);
}

// The new number and counters, written back to MSGINFO.BBS and made
// durable: from here on the message is in the base.
Step Posting::AdvanceInfo() {
  SetInfoWord(info_record_, InfoField::HighMsg, high_msg_);
  SetInfoWord(info_record_, InfoField::TotalMsgs, static_cast<std::uint16_t>(total_msgs_ + 1));
  SetActiveMsgs(info_record_, PostHeader.Board,
                static_cast<std::uint16_t>(ActiveMsgs(info_record_, PostHeader.Board) + 1));
  DebugLog("Seeking MsgInfo.BBS");
  if (Step failed = Failed(info_.Seek(0), " Seeking MsgInfo.BBS", kInfoFailed)) return failed;
  DebugLog("Writing MsgInfo.BBS");
  info_advanced_ = true;
  if (Step failed = Failed(info_.Write(info_record_), " Writing MsgInfo.bbs", kInfoFailed)) return failed;
  if (Step failed = Failed(info_.SyncData(), " Syncing MsgInfo.BBS", kInfoFailed)) return failed;
  DebugLog("Ok");
  return std::nullopt;
}

// Puts the base back as it was before the post: the counters first, so they
// never claim more than the files hold, then every appended file cut back.
void Posting::RollBack() {
  DebugLog("Restoring Message Base");
  if (info_advanced_) {
    int error = info_.Seek(0);
    if (error == 0) error = info_.Write(original_info_);
    if (error == 0) error = info_.SyncData();
    if (error != 0) DebugLog("Error " + NumToText(error) + " Restoring MsgInfo.BBS");
  }
  for (RecordFile* file : {&idx_, &txt_, &hdr_, &to_idx_})
    if (int cut = file->Restore()) DebugLog("Error " + NumToText(cut) + " Restoring " + file->Handle().Path());
}

// Closes in the base's order; a failure to close ends the door.
void Posting::CloseAll() {
  for (RecordFile* file : {&info_, &idx_, &hdr_, &txt_, &to_idx_}) IoCheck(file->Close(), file->Handle().Path());
}

// The hosts that keep a Hudson message base.
bool IsHudsonHost(BbsType kind) { return IsRemoteAccessHost(kind) || IsQuickBbsHost(kind); }

}  // namespace

std::uint16_t PostMsg(std::uint16_t LineCount, std::string_view BaseDir) {
  DebugLog("Message Base Location : " + Text(BaseDir));
  PostText[0] = kIdentificationLine;
  if (!IsHudsonHost(Session.HostKind)) return kNoHudsonHost;
  if (PostHeader.Board < 1 || PostHeader.Board > kBoardCount) {
    DebugLog("Board # " + WordToText(PostHeader.Board) + " is not a message board");
    return kBoardOutOfRange;
  }
  // The whole path is tested: a base directory here is often longer than the
  // 79 characters a DOS path could hold.
  for (std::size_t i = 0; i < kHudsonLayouts.size(); ++i)
    if (!AnyEntryMatches(std::string(BaseDir) + std::string(kHudsonLayouts[i]->file)))
      return static_cast<std::uint16_t>(kInfoFailed + i);
  return Posting(LineCount, BaseDir).Run();
}

}  // namespace msgbase
}  // namespace vantrell
