#include "msgbase/post_msg.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "msgbase/hudson_layout.h"
#include "msgbase/share_lock.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell::inline msgbase {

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
  explicit RecordFile(std::size_t record_size) : record_size_(record_size) {}

  int Open(std::string_view name) { return file_.Open(name, File::Mode::ReadWrite); }
  int Close() { return file_.Close(); }
  File& Handle() { return file_; }

  // Learns the file's size; the first size seen is the one a failed post
  // restores.
  int Measure() {
    if (int error = file_.Size(&size_)) return error;
    if (!original_size_) original_size_ = size_;
    return 0;
  }
  std::uint64_t Records() const { return size_ / record_size_; }
  // Records a reader positioned at the end would count, a partial one included.
  std::uint64_t RecordsToEnd() const { return (size_ + record_size_ - 1) / record_size_; }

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
  int Write(std::span<const std::uint8_t> record) {
    written_ = true;
    if (int error = file_.WriteAt(position_ * record_size_, record.data(), record_size_)) return error;
    ++position_;
    size_ = std::max(size_, position_ * record_size_);
    return 0;
  }

  // Cuts a file that was written to back to its size before the post.
  int Restore() {
    if (!written_ || !original_size_) return 0;
    return file_.Truncate(*original_size_);
  }

 private:
  File file_;
  std::size_t record_size_;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> original_size_;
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

// One post: the five open files, the counters as read and as advanced, and
// what a roll-back needs.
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
  Step AdvanceInfo();
  Step AppendIndex();
  Step ReadLastHeader();
  Step AppendText();
  Step AppendHeader();
  Step AppendAddressee();
  Step SeekToEnd(RecordFile& file, std::string_view seek_suffix, std::string_view move_suffix,
                 std::uint16_t result);
  void RollBack();
  void CloseAll();

  std::uint16_t line_count_;
  std::string base_dir_;
  RecordFile info_{kMsgInfoSize};
  RecordFile idx_{kMsgIdxSize};
  RecordFile hdr_{kMsgHdrSize};
  RecordFile txt_{kMsgTxtSize};
  RecordFile to_idx_{kMsgToIdxSize};
  MsgInfoImage original_info_{};
  MsgInfoImage info_record_{};
  bool info_advanced_ = false;
  bool empty_base_ = false;
  std::uint16_t high_msg_ = 0;
};

// Takes the lock, runs the update, and on a refusal puts the base back
// before the lock is released and the files closed.
std::uint16_t Posting::Run() {
  IoCheck(info_.Open(PathOf(kMsgInfoLayout)));

  DebugLog("Locking Message Base");
  std::uint16_t locked = LockRegion(info_.Handle(), kLockOffset, kLockLength);
  DebugLog("Returned " + WordToText(locked));
  if (locked > 0) {
    IoCheck(info_.Close());
    return kLockRefused;
  }

  DebugLog("Assigning and Opening Message Base Files");
  OpenOrEnd(idx_, kMsgIdxLayout);
  OpenOrEnd(hdr_, kMsgHdrLayout);
  OpenOrEnd(txt_, kMsgTxtLayout);
  OpenOrEnd(to_idx_, kMsgToIdxLayout);

  if (Step refusal = Update()) {
    DebugLog(refusal->line);
    if (info_advanced_) RollBack();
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
    IoCheck(error);
  }
}

// The update in the base's fixed order; the first step that fails stops it.
Step Posting::Update() {
  if (Step failed = Failed(info_.Read(info_record_), " Reading MsgInfo.BBS", kInfoFailed)) return failed;
  original_info_ = info_record_;

  if (Step failed = Failed(hdr_.Measure(), " Seeking MsgHdr.BBS", kHdrFailed)) return failed;
  std::uint16_t total_msgs = InfoWord(info_record_, InfoField::TotalMsgs);
  DebugLog("Hdr Records : " + NumToText(static_cast<std::int32_t>(hdr_.Records())));
  DebugLog("MsgInfo Says # msgs is " + WordToText(total_msgs));

  // A freshly created base counts nothing and has no header to check.
  empty_base_ = total_msgs == 0 && hdr_.Records() == 0;
  if (!empty_base_)
    if (Step failed = CheckRead()) return failed;
  if (Step failed = CheckLimits()) return failed;
  if (Step failed = AdvanceInfo()) return failed;
  if (Step failed = AppendIndex()) return failed;
  if (Step failed = ReadLastHeader()) return failed;
  if (Step failed = AppendText()) return failed;
  if (Step failed = AppendHeader()) return failed;
  return AppendAddressee();
}

// The header MSGINFO.BBS claims as the last one must be readable.
Step Posting::CheckRead() {
  std::int64_t last = static_cast<std::int64_t>(InfoWord(info_record_, InfoField::TotalMsgs)) - 1;
  if (Step failed = Failed(hdr_.Seek(last), " Seeking MsgHdr.BBS", kHdrFailed)) return failed;
  MsgHdrImage header{};
  if (int error = hdr_.Read(header)) {
    DebugLog("Seek(Msg_Hdr_Z," + NumToText(static_cast<std::int32_t>(last)) + ");");
    return Failed(error, " Reading MsgHdr.BBS Board #" + WordToText(PostHeader.Board), kHdrFailed);
  }
  return std::nullopt;
}

// A new number or a new StartBlock must still fit in a word.
Step Posting::CheckLimits() {
  bool counter_full = InfoWord(info_record_, InfoField::HighMsg) >= kWordLimit ||
                      InfoWord(info_record_, InfoField::TotalMsgs) >= kWordLimit ||
                      ActiveMsgs(info_record_, PostHeader.Board) >= kWordLimit;
  if (counter_full) return Refusal{"MsgInfo.BBS counters are at their limit", kInfoFailed};
  if (Step failed = Failed(txt_.Measure(), " Seeking MsgTxt", kTxtFailed)) return failed;
  if (txt_.RecordsToEnd() >= kWordLimit) return Refusal{"MsgTxt.BBS holds its limit of blocks", kTxtFailed};
  return std::nullopt;
}

// The new number and counters, written back to MSGINFO.BBS.
Step Posting::AdvanceInfo() {
  high_msg_ = static_cast<std::uint16_t>(InfoWord(info_record_, InfoField::HighMsg) + 1);
  SetInfoWord(info_record_, InfoField::HighMsg, high_msg_);
  SetInfoWord(info_record_, InfoField::TotalMsgs,
              static_cast<std::uint16_t>(InfoWord(info_record_, InfoField::TotalMsgs) + 1));
  SetActiveMsgs(info_record_, PostHeader.Board,
                static_cast<std::uint16_t>(ActiveMsgs(info_record_, PostHeader.Board) + 1));
  DebugLog("New Msg Number is " + WordToText(high_msg_));

  DebugLog("Seeking MsgInfo.BBS");
  if (Step failed = Failed(info_.Seek(0), " Seeking MsgInfo.BBS", kInfoFailed)) return failed;
  DebugLog("Writing MsgInfo.BBS");
  info_advanced_ = true;
  if (Step failed = Failed(info_.Write(info_record_), " Writing MsgInfo.bbs", kInfoFailed)) return failed;
  DebugLog("Ok");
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

// MSGIDX.BBS gains the number and board.
Step Posting::AppendIndex() {
  PostHeader.MsgNum = high_msg_;
  DebugLog("Seek MsgIdx");
  if (Step failed = SeekToEnd(idx_, " Seeking MsgIdx(1)", " Seeking MsgIdx(2)", kIdxFailed)) return failed;
  DebugLog("Write MsgIdx");
  return Failed(idx_.Write(EncodeMsgIdx(high_msg_, PostHeader.Board)), " Writing MsgIdx", kIdxFailed);
}

// Reads the last header as a check; an empty base has none.
Step Posting::ReadLastHeader() {
  DebugLog("Seek MsgHdr");
  if (Step failed = SeekToEnd(hdr_, " Seeking MsgHdr(2)", " Seeking MsgHdr(3)", kHdrFailed)) return failed;
  if (empty_base_) return std::nullopt;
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

// MSGTOIDX.BBS gains the addressee.
Step Posting::AppendAddressee() {
  DebugLog("Seek IDX");
  if (Step failed = SeekToEnd(to_idx_, " Seeking MsgToIdx", " Seeking MsgToIdx(1)", kToIdxFailed))
    return failed;
  DebugLog("Write IDX");
  return Failed(to_idx_.Write(EncodeMsgToIdx(PostHeader.WhoTo.view())), " Writing MsgToIdx", kToIdxFailed);
}

// Puts the base back as it was before the post: the counters first, so they
// never claim more than the files hold, then every appended file cut back.
void Posting::RollBack() {
  DebugLog("Restoring Message Base");
  int error = info_.Seek(0);
  if (error == 0) error = info_.Write(original_info_);
  if (error != 0) DebugLog("Error " + NumToText(error) + " Restoring MsgInfo.BBS");
  for (RecordFile* file : {&idx_, &txt_, &hdr_, &to_idx_})
    if (int cut = file->Restore()) DebugLog("Error " + NumToText(cut) + " Restoring " + file->Handle().Path());
}

// Closes in the base's order; a failure to close ends the door.
void Posting::CloseAll() {
  for (RecordFile* file : {&info_, &idx_, &hdr_, &txt_, &to_idx_}) IoCheck(file->Close());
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

}  // namespace vantrell::msgbase
