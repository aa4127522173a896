#include "msgbase/jam_post.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "msgbase/jam_layout.h"
#include "msgbase/share_lock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// The whole area is claimed by its first .jhr byte, as the area's other
// programs claim it.
constexpr std::uint32_t kLockOffset = 0;
constexpr std::uint32_t kLockLength = 1;
constexpr std::uint64_t kLongLimit = 0xFFFFFFFFu;

// The trace's fixed texts.
struct JamTexts {
  std::string_view location = "JAM Area : ";
  std::string_view not_found = " not found; created only with '+'";
  std::string_view creating = "Creating JAM area ";
  std::string_view index_without_headers = " has an index but no header file";
  std::string_view locking = "Locking Message Base";
  std::string_view returned = "Returned ";
  std::string_view unlocking = "Unlocking Message Base";
  std::string_view missing = " is missing";
  std::string_view not_jam = " is not a JAM base";
  std::string_view counts_disagree = "JAM base counts more active messages than its index holds";
  std::string_view index_past_headers = "JAM index points past the header file";
  std::string_view header_past_files = "JAM header's text or subfields lie past their files";
  std::string_view full = "JAM area is at its 32-bit limit";
  std::string_view cut_index = "Cutting back a partial index record of ";
  std::string_view cut_message = "Cutting back an unfinished message at ";
  std::string_view recounted = "Active messages counted again: ";
  std::string_view number = "New Msg Number is ";
  std::string_view restoring = "Restoring Message Base";
  std::string_view telling_tosser = "Adding the area to ";
  std::string_view finished = "Finished PostMsg Function";
};
constexpr JamTexts kTexts;

// Why a post stopped: the trace line and the result.
struct Stop {
  Text line;
  std::uint16_t result;
};
using Step = std::optional<Stop>;

// No stop for 0; otherwise "Error " + number + what + the file's path.
Step Failed(int error, std::string_view what, const File& file, std::uint16_t result) {
  if (error == 0) return std::nullopt;
  return Stop{"Error " + NumToText(error) + " " + what + " " + file.Path(), result};
}

// The message text as the area keeps it: the lines one after another, each
// line end a lone CR.
std::string TextOf(const OutgoingMessage& message) {
  std::string text;
  char previous = 0;
  for (const BoundedText<80>& line : message.Lines) {
    for (char c : line.view()) {
      if (c == '\n') {
        if (previous != '\r') text += '\r';
      } else {
        text += c;
      }
      previous = c;
    }
  }
  return text;
}

// Reads exactly size bytes at offset; a short read is an error.
int ReadExactly(File& file, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  std::size_t got = 0;
  if (int error = file.ReadAt(offset, bytes.data(), bytes.size(), &got)) return error;
  return got == bytes.size() ? 0 : 100;
}

// One post: the three open files, what was found in them, and what a
// roll-back needs.
class JamPosting {
 public:
  JamPosting(const OutgoingMessage& message, const JamArea& area) : message_(message), area_(area) {}

  std::uint16_t Run();

 private:
  std::string PathOf(std::string_view ext) const { return area_.base + std::string(ext); }
  Step OpenFiles();
  void Compose();
  Step Examine();
  Step CheckLastMessage();
  Step CheckRoom();
  // What a crash left past the last indexed message: its header, and its
  // text when that is last in .jdt.
  struct CrashTail {
    std::uint64_t header_at;
    std::optional<std::uint64_t> text_at;
  };
  Step CutBackCrashTail();
  Step FindCrashTail(std::optional<CrashTail>* tail);
  Step RecountActive();
  Step Append();
  Step WriteDurably(File& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void RollBack();
  void TellTosser();

  const OutgoingMessage& message_;
  const JamArea& area_;
  File jhr_, jdt_, jdx_;
  std::uint64_t jhr_size_ = 0, jdt_size_ = 0, jdx_size_ = 0;
  JamBaseImage base_image_{};
  JamBaseHeader base_;
  std::uint64_t records_ = 0;
  // Where the last indexed message's header and text end; none when the
  // index's last record stands for no message.
  std::optional<std::uint64_t> last_header_end_;
  std::uint64_t last_text_end_ = 0;
  bool base_written_ = false;
  std::vector<File*> appended_;
  // The message as the area will hold it, and when it was written.
  std::string text_;
  std::string subfields_;
  TimeOfDay now_;
};

// Locks the area, checks it, appends, and puts it back on a failure before
// the lock is released.
std::uint16_t JamPosting::Run() {
  const std::string header_path = PathOf(kJamHeaderExt);
  if (SizeOfFile(header_path) < 0) {
    if (!area_.may_create) {
      DebugLog(Text(area_.base) + kTexts.not_found);
      return kJamNoArea;
    }
    // Looked at again: a door beside this one may have just made the area.
    if (SizeOfFile(PathOf(kJamIndexExt)) > 0 && SizeOfFile(header_path) < 0) {
      DebugLog(Text(area_.base) + kTexts.index_without_headers);
      return kJamRefused;
    }
    DebugLog(kTexts.creating + Text(area_.base));
  }
  const File::Mode mode = area_.may_create ? File::Mode::OpenOrCreate : File::Mode::ReadWrite;
  if (int error = jhr_.Open(header_path, mode)) {
    DebugLog("Error " + NumToText(error) + " Opening " + Text(header_path));
    return kJamUnreadable;
  }
  DebugLog(kTexts.locking);
  const std::uint16_t locked = LockRegion(jhr_, kLockOffset, kLockLength);
  DebugLog(kTexts.returned + WordToText(locked));
  if (locked > 0) return kJamLockRefused;

  Compose();
  Step stop = OpenFiles();
  if (!stop) stop = Examine();
  if (!stop) stop = Append();
  if (stop) {
    DebugLog(stop->line);
    if (stop->result == kJamWriteFailed) RollBack();
  }
  DebugLog(kTexts.unlocking);
  UnlockRegion(jhr_, kLockOffset, kLockLength);
  jdx_.Close();
  jdt_.Close();
  jhr_.Close();
  if (stop) return stop->result;
  if (area_.echoed) TellTosser();
  DebugLog(kTexts.finished);
  return kJamPosted;
}

// Opens the text and index files (created when the area may be), and the
// last-read file of a new area; a fresh header file gets its base header.
Step JamPosting::OpenFiles() {
  const File::Mode mode = area_.may_create ? File::Mode::OpenOrCreate : File::Mode::ReadWrite;
  for (auto [file, ext] : {std::pair{&jdt_, kJamTextExt}, std::pair{&jdx_, kJamIndexExt}}) {
    const std::string path = PathOf(ext);
    if (!area_.may_create && SizeOfFile(path) < 0) return Stop{Text(path) + kTexts.missing, kJamRefused};
    if (int error = file->Open(path, mode)) return Stop{"Error " + NumToText(error) + " Opening " + Text(path), kJamUnreadable};
  }
  if (Step failed = Failed(jhr_.Size(&jhr_size_), "Sizing", jhr_, kJamUnreadable)) return failed;
  if (Step failed = Failed(jdt_.Size(&jdt_size_), "Sizing", jdt_, kJamUnreadable)) return failed;
  if (Step failed = Failed(jdx_.Size(&jdx_size_), "Sizing", jdx_, kJamUnreadable)) return failed;
  if (jhr_size_ > 0 || !area_.may_create) return std::nullopt;

  // A header file this post (or a door beside it, a moment ago) created.
  if (jdx_size_ > 0) return Stop{Text(area_.base) + kTexts.index_without_headers, kJamRefused};
  File last_read;
  if (int error = last_read.Open(PathOf(kJamLastReadExt), File::Mode::OpenOrCreate))
    return Stop{"Error " + NumToText(error) + " Opening " + Text(PathOf(kJamLastReadExt)), kJamUnreadable};
  last_read.Close();
  JamBaseHeader fresh;
  fresh.DateCreated = JamLocalSeconds(TheClock().Now());
  const JamBaseImage image = EncodeJamBase(fresh);
  if (Step failed = Failed(jhr_.WriteAt(0, image.data(), image.size()), "Writing", jhr_, kJamUnreadable)) {
    jhr_.Truncate(0);
    return failed;
  }
  if (Step failed = Failed(jhr_.DataSync(), "Syncing", jhr_, kJamUnreadable)) return failed;
  jhr_size_ = image.size();
  return std::nullopt;
}

// Reads the base header and checks what a post relies on, then cuts back a
// crash's leftovers; the headers are not scanned, so the cost of a post does
// not grow with the area.
Step JamPosting::Examine() {
  if (jhr_size_ < kJamBaseHeaderSize) return Stop{Text(jhr_.Path()) + kTexts.not_jam, kJamRefused};
  if (Step failed = Failed(ReadExactly(jhr_, 0, base_image_), "Reading", jhr_, kJamUnreadable)) return failed;
  if (!HasJamSignature(base_image_)) return Stop{Text(jhr_.Path()) + kTexts.not_jam, kJamRefused};
  base_ = DecodeJamBase(base_image_);
  records_ = jdx_size_ / kJamIndexSize;
  if (Step stop = CheckLastMessage()) return stop;
  if (Step stop = CheckRoom()) return stop;
  return CutBackCrashTail();
}

// The text, subfields and time of the new message.
void JamPosting::Compose() {
  text_ = TextOf(message_);
  now_ = TheClock().Now();
  const std::string utc_offset = JamUtcOffsetText(now_.utc_offset_minutes);
  std::vector<JamSubfield> subfields;
  // An echomail message's network identity comes first, as tossers write it.
  if (!message_.OriginAddress.empty()) subfields.push_back({JamSubfieldId::OAddress, message_.OriginAddress.view()});
  if (!message_.MsgId.empty()) subfields.push_back({JamSubfieldId::MsgId, message_.MsgId.view()});
  subfields.push_back({JamSubfieldId::SenderName, message_.WhoFrom.view()});
  subfields.push_back({JamSubfieldId::ReceiverName, message_.WhoTo.view()});
  subfields.push_back({JamSubfieldId::Subject, message_.Subject.view()});
  subfields.push_back({JamSubfieldId::Pid, message_.Program.view()});
  subfields.push_back({JamSubfieldId::TzUtcInfo, utc_offset});
  subfields_ = EncodeJamSubfields(subfields);
}

// The new number and offsets must fit in 32 bits.
Step JamPosting::CheckRoom() {
  const bool too_far = std::uint64_t{base_.BaseMsgNum} + records_ > kLongLimit ||
                       jdt_size_ + text_.size() > kLongLimit ||
                       jhr_size_ + kJamMsgHeaderSize + subfields_.size() > kLongLimit ||
                       jdx_size_ + kJamIndexSize > kLongLimit;
  if (too_far) return Stop{kTexts.full, kJamFull};
  return std::nullopt;
}

// The message of the last index record must lie wholly inside the files.
Step JamPosting::CheckLastMessage() {
  last_header_end_ = records_ == 0 ? std::optional<std::uint64_t>(kJamBaseHeaderSize) : std::nullopt;
  if (records_ == 0) return std::nullopt;
  JamIndexImage index_image{};
  const std::uint64_t at = (records_ - 1) * kJamIndexSize;
  if (Step failed = Failed(ReadExactly(jdx_, at, index_image), "Reading", jdx_, kJamUnreadable)) return failed;
  const JamIndexRecord last = DecodeJamIndex(index_image);
  if (last.Empty()) return std::nullopt;
  if (last.HeaderOffset < kJamBaseHeaderSize || last.HeaderOffset + kJamMsgHeaderSize > jhr_size_)
    return Stop{kTexts.index_past_headers, kJamRefused};
  JamMsgHeaderImage header_image{};
  if (Step failed = Failed(ReadExactly(jhr_, last.HeaderOffset, header_image), "Reading", jhr_, kJamUnreadable))
    return failed;
  if (!HasJamSignature(header_image)) return Stop{kTexts.index_past_headers, kJamRefused};
  const JamMsgHeader header = DecodeJamMsgHeader(header_image);
  const std::uint64_t header_end = std::uint64_t{last.HeaderOffset} + kJamMsgHeaderSize + header.SubfieldLen;
  const std::uint64_t text_end = std::uint64_t{header.Offset} + header.TxtLen;
  if (header_end > jhr_size_ || text_end > jdt_size_) return Stop{kTexts.header_past_files, kJamRefused};
  last_header_end_ = header_end;
  last_text_end_ = text_end;
  return std::nullopt;
}

// A crash after a post's header and before its index record leaves that
// header (whole, or cut short by a power failure) last in the file, numbered
// as the next message, its text last in .jdt, and the base header's counters
// perhaps already raised for it. Such a tail is cut back after the active
// messages are counted again and the count is made durable, so a crash in
// the middle of this leaves the tail for the next post to find once more.
// Anything else past the last message (a header another program moved
// there) stays, and counters ahead of the index with no tail are refused.
Step JamPosting::CutBackCrashTail() {
  const bool partial_index = jdx_size_ % kJamIndexSize != 0;
  std::optional<CrashTail> tail;
  if (Step failed = FindCrashTail(&tail)) return failed;
  if (!tail && base_.ActiveMsgs > records_) return Stop{kTexts.counts_disagree, kJamRefused};
  if (tail) {
    if (Step failed = RecountActive()) return failed;
  }
  // A record cut short can only be what a crash left; nothing refers to it.
  if (partial_index) {
    DebugLog(kTexts.cut_index + Text(jdx_.Path()));
    const std::uint64_t whole = records_ * kJamIndexSize;
    if (Step failed = Failed(jdx_.Truncate(whole), "Cutting", jdx_, kJamWriteFailed)) return failed;
    if (Step failed = Failed(jdx_.DataSync(), "Syncing", jdx_, kJamWriteFailed)) return failed;
    jdx_size_ = whole;
  }
  if (!tail) return std::nullopt;
  DebugLog(kTexts.cut_message + NumToText(static_cast<std::int32_t>(tail->header_at)));
  if (tail->text_at) {
    if (Step failed = Failed(jdt_.Truncate(*tail->text_at), "Cutting", jdt_, kJamWriteFailed)) return failed;
    if (Step failed = Failed(jdt_.DataSync(), "Syncing", jdt_, kJamWriteFailed)) return failed;
    jdt_size_ = *tail->text_at;
  }
  if (Step failed = Failed(jhr_.Truncate(tail->header_at), "Cutting", jhr_, kJamWriteFailed)) return failed;
  if (Step failed = Failed(jhr_.DataSync(), "Syncing", jhr_, kJamWriteFailed)) return failed;
  jhr_size_ = tail->header_at;
  return std::nullopt;
}

// The header a crash left past the last indexed message, and its text when
// that is last in .jdt; none when the bytes there are not such a header.
Step JamPosting::FindCrashTail(std::optional<CrashTail>* tail) {
  if (!last_header_end_ || jhr_size_ <= *last_header_end_) return std::nullopt;
  const std::uint64_t at = *last_header_end_;
  // Less than a header's fixed part is a header whose write was cut short.
  const bool torn_short = jhr_size_ - at < kJamMsgHeaderSize;
  JamMsgHeader orphan;
  orphan.Offset = static_cast<std::uint32_t>(jdt_size_);  // no text to cut unless the header says so
  if (!torn_short) {
    JamMsgHeaderImage image{};
    if (Step failed = Failed(ReadExactly(jhr_, at, image), "Reading", jhr_, kJamUnreadable)) return failed;
    orphan = DecodeJamMsgHeader(image);
    // Whole, or cut short by the crash: either way the file's last bytes.
    const bool reaches_end = at + kJamMsgHeaderSize + orphan.SubfieldLen >= jhr_size_;
    if (!HasJamSignature(image) || !reaches_end || orphan.MessageNumber != base_.BaseMsgNum + records_)
      return std::nullopt;
  }
  const bool text_is_last = std::uint64_t{orphan.Offset} + orphan.TxtLen == jdt_size_ && orphan.Offset >= last_text_end_;
  *tail = CrashTail{at, text_is_last ? std::optional<std::uint64_t>(orphan.Offset) : std::nullopt};
  return std::nullopt;
}

// Counts the indexed messages not deleted and, when the base header says
// otherwise, writes the count there durably; a record whose header cannot
// be read is an area this post does not mend.
Step JamPosting::RecountActive() {
  std::vector<std::uint8_t> index(records_ * kJamIndexSize);
  if (Step failed = Failed(ReadExactly(jdx_, 0, index), "Reading", jdx_, kJamUnreadable)) return failed;
  std::uint32_t active = 0;
  for (std::uint64_t k = 0; k < records_; ++k) {
    const JamIndexRecord record = DecodeJamIndex(std::span(index).subspan(k * kJamIndexSize, kJamIndexSize));
    if (record.Empty()) continue;
    JamMsgHeaderImage image{};
    if (record.HeaderOffset < kJamBaseHeaderSize || record.HeaderOffset + kJamMsgHeaderSize > jhr_size_)
      return Stop{kTexts.index_past_headers, kJamRefused};
    if (Step failed = Failed(ReadExactly(jhr_, record.HeaderOffset, image), "Reading", jhr_, kJamUnreadable))
      return failed;
    if (!HasJamSignature(image)) return Stop{kTexts.index_past_headers, kJamRefused};
    if ((DecodeJamMsgHeader(image).Attribute & kJamAttrDeleted) == 0) ++active;
  }
  if (active == base_.ActiveMsgs) return std::nullopt;
  DebugLog(kTexts.recounted + NumToText(static_cast<std::int32_t>(active)));
  base_.ActiveMsgs = active;
  const JamBaseImage counted = EncodeJamBase(base_);
  std::copy_n(counted.begin(), Field(JamBaseField::Reserved).offset, base_image_.begin());
  if (Step failed = Failed(jhr_.WriteAt(0, base_image_.data(), base_image_.size()), "Writing", jhr_, kJamWriteFailed))
    return failed;
  return Failed(jhr_.DataSync(), "Syncing", jhr_, kJamWriteFailed);
}

// Writes bytes at offset and makes them durable; the file is remembered for
// a roll-back before the first byte goes out.
Step JamPosting::WriteDurably(File& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (std::find(appended_.begin(), appended_.end(), &file) == appended_.end()) appended_.push_back(&file);
  if (Step failed = Failed(file.WriteAt(offset, bytes.data(), bytes.size()), "Writing", file, kJamWriteFailed))
    return failed;
  return Failed(file.DataSync(), "Syncing", file, kJamWriteFailed);
}

// The text, the header, the base header's counters, then the index record
// that makes the message part of the area: a crash before the record leaves
// a header past the last indexed message, which the next post cuts back
// (counting the active messages again), whether the counters were raised or
// not.
Step JamPosting::Append() {
  const std::uint64_t number = std::uint64_t{base_.BaseMsgNum} + records_;
  DebugLog(kTexts.number + Text(std::to_string(number)));

  JamMsgHeader header;
  header.SubfieldLen = static_cast<std::uint32_t>(subfields_.size());
  if (!message_.MsgId.empty()) header.MsgIdCrc = JamCrc(message_.MsgId.view());
  header.DateWritten = JamLocalSeconds(now_);
  header.DateProcessed = header.DateWritten;
  header.MessageNumber = static_cast<std::uint32_t>(number);
  header.Attribute = kJamAttrLocal | (area_.echoed ? kJamAttrTypeEcho : kJamAttrTypeLocal);
  header.Offset = static_cast<std::uint32_t>(jdt_size_);
  header.TxtLen = static_cast<std::uint32_t>(text_.size());
  std::vector<std::uint8_t> header_bytes;
  const JamMsgHeaderImage fixed = EncodeJamMsgHeader(header);
  header_bytes.assign(fixed.begin(), fixed.end());
  header_bytes.insert(header_bytes.end(), subfields_.begin(), subfields_.end());

  const JamIndexImage index =
      EncodeJamIndex({JamCrc(message_.WhoTo.view()), static_cast<std::uint32_t>(jhr_size_)});

  JamBaseHeader advanced = base_;
  advanced.ActiveMsgs = base_.ActiveMsgs + 1;
  advanced.ModCounter = base_.ModCounter + 1;  // wraps at FFFFFFFFh
  JamBaseImage base_image = base_image_;
  const JamBaseImage counters = EncodeJamBase(advanced);
  std::copy_n(counters.begin(), Field(JamBaseField::Reserved).offset, base_image.begin());

  DebugLog("Writing Text");
  const auto* text_bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
  if (Step failed = WriteDurably(jdt_, jdt_size_, std::span(text_bytes, text_.size()))) return failed;
  DebugLog("Writing Header");
  if (Step failed = WriteDurably(jhr_, jhr_size_, header_bytes)) return failed;
  DebugLog("Writing Base Header");
  base_written_ = true;
  if (Step failed = WriteDurably(jhr_, 0, base_image)) return failed;
  DebugLog("Writing Index");
  return WriteDurably(jdx_, jdx_size_, index);
}

// Puts the files back as they were: the base header first, then every
// appended file cut back to its size before the post.
void JamPosting::RollBack() {
  DebugLog(kTexts.restoring);
  if (base_written_) {
    int error = jhr_.WriteAt(0, base_image_.data(), base_image_.size());
    if (error != 0) DebugLog("Error " + NumToText(error) + " Restoring " + jhr_.Path());
  }
  for (auto [file, size] : {std::pair{&jdx_, jdx_size_}, std::pair{&jhr_, jhr_size_}, std::pair{&jdt_, jdt_size_}}) {
    if (std::find(appended_.begin(), appended_.end(), file) == appended_.end()) continue;
    int error = file->Truncate(size);
    if (error == 0) error = file->DataSync();
    if (error != 0) DebugLog("Error " + NumToText(error) + " Restoring " + file->Path());
  }
}

// The area's base path from the root: the tosser runs in a directory of its
// own. A relative path is joined to the working directory, whose name the
// kernel gives with its links followed, so ".." in it leads where it led the
// door.
std::string WholePath(std::string_view base) {
  if (base.starts_with('/')) return std::string(base);
  const std::optional<std::string> directory = CurrentDirectory();
  if (!directory) return std::string(base);
  while (base.starts_with("./")) base.remove_prefix(2);
  return *directory + (directory->ends_with('/') ? "" : "/") + std::string(base);
}

// Appends the area's whole base path to the list the tosser reads, unless
// the line is there already.
void JamPosting::TellTosser() {
  if (area_.echomail_list.empty()) return;
  DebugLog(kTexts.telling_tosser + Text(area_.echomail_list));
  const std::string whole = WholePath(area_.base);
  std::string listed;
  if (ReadWholeFile(area_.echomail_list, &listed) == 0) {
    std::size_t start = 0;
    while (start < listed.size()) {
      std::size_t end = listed.find('\n', start);
      if (end == std::string::npos) end = listed.size();
      std::string_view line(listed.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line == whole) return;
      start = end + 1;
    }
  }
  File list;
  std::string line = whole + "\n";
  int error = list.Open(area_.echomail_list, File::Mode::Append);
  if (error == 0) error = list.Append(line.data(), line.size());
  if (error == 0) error = list.Close();
  if (error != 0) DebugLog("Error " + NumToText(error) + " Writing " + Text(area_.echomail_list));
}

}  // namespace

std::uint16_t PostJamMsg(const OutgoingMessage& message, const JamArea& area) {
  DebugLog(kTexts.location + Text(area.base));
  return JamPosting(message, area).Run();
}

}  // namespace msgbase
}  // namespace vantrell
