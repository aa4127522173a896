#include "app/bbs_list.h"

#include "app/entry_tail.h"

#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/locks.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/file_replacement.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

BbsTable BbsList;

namespace {

constexpr char kQuote = '"';
constexpr char kCtrlZ = 0x1A;
// Stands for "no more characters on this line"; never a field character.
constexpr int kLineEnd = -1;

// The characters of one line, read one at a time. Past the end it keeps
// answering kLineEnd, so no field of a damaged line can run on.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}
  int Next() { return position_ < line_.size() ? static_cast<unsigned char>(line_[position_++]) : kLineEnd; }
  // What the line holds after the current character.
  std::string_view Rest() const { return line_.substr(position_); }
  // Reads count characters and keeps the last of them as the current one.
  void Skip(int count) {
    for (int i = 0; i < count; ++i) current = Next();
  }
  int current = kLineEnd;

 private:
  std::string_view line_;
  std::size_t position_ = 0;
};

// A field from the current character up to its closing quote (or the end of
// the line); characters past the field's maximum are dropped.
template <std::size_t N>
void ReadField(LineReader& reader, BoundedText<N>& field) {
  field.clear();
  while (reader.current != kQuote && reader.current != kLineEnd) {
    field += static_cast<char>(reader.current);
    reader.current = reader.Next();
  }
}

// Y sets, N clears, anything else leaves the attribute as it was.
void ReadAttribute(int c, bool& attribute) {
  if (c == kLineEnd) return;
  char upper = UpperChar(static_cast<char>(c));
  if (upper == 'Y') attribute = true;
  if (upper == 'N') attribute = false;
}

// The separators are skipped by count, as the format fixes them.
BbsEntry ParseLine(std::string_view line) {
  BbsEntry entry;
  LineReader reader(line);
  reader.Skip(2);
  ReadField(reader, entry.Name);
  reader.Skip(3);
  ReadField(reader, entry.PhoneNum);
  reader.Skip(3);
  ReadField(reader, entry.Speed);
  reader.Skip(3);
  ReadField(reader, entry.Software);
  reader.Skip(3);
  ReadField(reader, entry.Location);
  reader.Skip(3);
  ReadField(reader, entry.Sysop);
  reader.Skip(3);
  ReadAttribute(reader.current, entry.Pay);
  ReadAttribute(reader.Next(), entry.CdRom);
  ReadAttribute(reader.Next(), entry.MessageNetworks);
  reader.Skip(4);
  ReadField(reader, entry.Description1);
  reader.Skip(3);
  ReadField(reader, entry.Description2);
  // A tail follows the closing quote and semicolon directly; other text
  // after them is what the door has always ignored.
  if (reader.current == kQuote) {
    std::string_view rest = reader.Rest();
    if (rest.size() > 1 && rest.front() == ';' && rest.substr(1).starts_with(kTailPrefix))
      entry.Tail = std::string(rest.substr(1));
  }
  return entry;
}

// The letter that stands for an attribute in the file.
char Letter(bool attribute) { return attribute ? 'Y' : 'N'; }

// The directory part of a path, '/' included; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Replaces target whole by contents, through a new file beside it; on a
// failure target is as it was and the DOS error number is returned.
int ReplaceFile(const std::string& target, const std::string& contents) {
  std::string temporary = DirectoryOf(target) + std::string(kBbsListReplacementFile);
  File file;
  if (int error = file.Open(temporary, File::Mode::Create)) {
    RemoveFile(temporary);
    return error;
  }
  return CommitReplacement(file, temporary, target, contents.data(), contents.size());
}

// The whole list file; a missing or unreadable file ends the door.
std::string ReadListFile() {
  std::string contents;
  IoCheck(ReadWholeFile(kBbsListFile, &contents), kBbsListFile);
  return contents;
}


// The fields of a line in the file's order, with their widths.
struct FileField {
  std::string_view name;
  std::size_t width;
};
constexpr FileField kFileFields[] = {
    {"name", decltype(BbsEntry::Name)::kMax},
    {"number", decltype(BbsEntry::PhoneNum)::kMax},
    {"speed", decltype(BbsEntry::Speed)::kMax},
    {"software", decltype(BbsEntry::Software)::kMax},
    {"location", decltype(BbsEntry::Location)::kMax},
    {"sysop", decltype(BbsEntry::Sysop)::kMax},
    {"attributes", 3},
    {"first description", decltype(BbsEntry::Description1)::kMax},
    {"second description", decltype(BbsEntry::Description2)::kMax},
};
constexpr std::size_t kAttributeField = 6;
constexpr std::string_view kAttributeNames[] = {"Pay", "CD-ROM", "Message Networks"};
constexpr std::string_view kSeparator = "\",\"";
constexpr std::string_view kLineEnding = "\";";

// A few characters of a line for a message, control characters as \xNN.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 12;
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) shown += "...";
  return shown;
}

// Every way the door's reading of a line differs from what the line shows:
// the line walked as the format lays it out, field by field. A separator out
// of place shifts every later field, so the walk stops at the first one.
std::vector<std::string> LineFaults(std::string_view line) {
  std::vector<std::string> faults;
  if (line.front() != kQuote) {
    faults.push_back("does not begin with a double quote; the door reads the name from its second character");
    return faults;
  }
  std::size_t start = 1;
  for (std::size_t f = 0; f < std::size(kFileFields); ++f) {
    const FileField& field = kFileFields[f];
    std::size_t end = line.find(kQuote, start);
    if (end == std::string_view::npos) {
      faults.push_back("ends inside the " + std::string(field.name) + " (the line is cut short)");
      return faults;
    }
    std::string_view text = line.substr(start, end - start);
    if (f == kAttributeField) {
      if (text.size() != 3) {
        faults.push_back("the attributes are " + std::to_string(text.size()) + " characters, not three Y or N");
        return faults;
      }
      for (std::size_t a = 0; a < 3; ++a) {
        char upper = UpperChar(text[a]);
        if (upper != 'Y' && upper != 'N')
          faults.push_back(std::string(kAttributeNames[a]) + " is '" + Shown(text.substr(a, 1)) +
                           "', neither Y nor N; the door reads no");
      }
    } else if (text.size() > field.width) {
      faults.push_back("the " + std::string(field.name) + " is " + std::to_string(text.size()) +
                       " characters; the door keeps the first " + std::to_string(field.width));
    }
    std::string_view rest = line.substr(end);
    if (f + 1 == std::size(kFileFields)) {
      if (!rest.starts_with(kLineEnding)) {
        faults.push_back("the closing quote of the " + std::string(field.name) + " is followed by '" + Shown(rest) +
                         "', not \";");
      } else if (rest.size() > kLineEnding.size()) {
        std::string_view tail = rest.substr(kLineEnding.size());
        if (!tail.starts_with(kTailPrefix))
          faults.push_back("the door ignores what follows the line's closing \";: '" + Shown(tail) + "'");
        else if (std::string problem = TailProblem(tail); !problem.empty())
          faults.push_back(problem);
      }
      return faults;
    }
    if (!rest.starts_with(kSeparator)) {
      faults.push_back("the " + std::string(field.name) + " ends at a double quote followed by '" + Shown(rest) +
                       "', not \",\"; the door reads every field after it shifted");
      return faults;
    }
    start = end + kSeparator.size();
  }
  return faults;
}

// The one loop over a list file's lines: the entries the door loads, at
// most limit, and when lines is given every line of the file with its
// faults, those after the door stops reading included.
std::vector<BbsEntry> ReadLines(std::string_view contents, std::size_t limit, bool* truncated,
                                std::vector<ListLine>* lines) {
  std::vector<BbsEntry> entries;
  *truncated = false;
  // Where the door stopped, and why, once it has.
  std::string stopped;
  std::size_t start = 0;
  for (int number = 1; start < contents.size(); ++number) {
    std::size_t end = contents.find('\n', start);
    std::size_t next = end == std::string_view::npos ? contents.size() : end + 1;
    std::string_view line = contents.substr(start, next - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const bool at_end_mark = line.starts_with(kCtrlZ);
    start = next;
    if (stopped.empty() && at_end_mark)
      stopped = "the door stops reading at the Ctrl-Z that begins line " + std::to_string(number);
    if (stopped.empty() && !line.empty() && entries.size() >= limit) {
      *truncated = true;
      stopped = "the door keeps " + std::to_string(limit) + " entries and stops before line " + std::to_string(number);
    }
    if (!stopped.empty() && lines == nullptr) break;

    ListLine* seen = nullptr;
    if (lines != nullptr) {
      lines->push_back({number, line, 0, {}});
      seen = &lines->back();
    }
    if (!stopped.empty()) {
      // Left unread: only what holds something is a fault.
      if (!line.empty() && !(at_end_mark && line.size() == 1)) seen->faults.push_back(stopped);
      continue;
    }
    // A blank line holds no BBS.
    if (line.empty()) {
      if (seen != nullptr && end != std::string_view::npos) seen->faults.push_back("a blank line; the door skips it");
      continue;
    }
    entries.push_back(ParseLine(line));
    if (seen != nullptr) {
      seen->entry = static_cast<int>(entries.size());
      seen->faults = LineFaults(line);
    }
  }
  return entries;
}
}  // namespace

BbsEntry& BbsTable::Entry(int slot) {
  if (slot < 1 || slot > Count()) std::abort();
  return entries_[static_cast<std::size_t>(slot - 1)];
}

const BbsEntry& BbsTable::Entry(int slot) const {
  if (slot < 1 || slot > Count()) std::abort();
  return entries_[static_cast<std::size_t>(slot - 1)];
}

bool BbsTable::AddSlot() {
  if (Full()) return false;
  entries_.emplace_back();
  return true;
}

void BbsTable::DropLast() {
  if (entries_.empty()) return;
  entries_.pop_back();
  if (stored_ > Count()) stored_ = Count();
}

void BbsTable::Clear() {
  entries_.clear();
  stored_ = 0;
  takes_new_ = true;
}

std::vector<BbsEntry> ParseBbsList(std::string_view contents, std::size_t limit, bool* truncated) {
  bool cut = false;
  std::vector<BbsEntry> entries = ReadLines(contents, limit, &cut, nullptr);
  if (truncated != nullptr) *truncated = cut;
  return entries;
}

bool ListReading::Sound() const {
  for (const ListLine& line : lines)
    if (!line.faults.empty()) return false;
  return true;
}

ListReading ReadBbsListLines(std::string_view contents, std::size_t limit) {
  ListReading reading;
  reading.entries = ReadLines(contents, limit, &reading.truncated, &reading.lines);
  return reading;
}

std::string FormatBbsLine(const BbsEntry& e) {
  const std::string separator = "\",\"";
  std::string line = "\"";
  line += e.Name.view();
  for (std::string_view field : {e.PhoneNum.view(), e.Speed.view(), e.Software.view(), e.Location.view(),
                                 e.Sysop.view()}) {
    line += separator;
    line += field;
  }
  line += separator;
  line += {Letter(e.Pay), Letter(e.CdRom), Letter(e.MessageNetworks)};
  line += separator;
  line += e.Description1.view();
  line += separator;
  line += e.Description2.view();
  line += "\";";
  line += e.Tail;
  line += "\r\n";
  return line;
}

void LoadBbsList() {
  std::string contents = ReadListFile();
  std::size_t room = static_cast<std::size_t>(BbsTable::kMaxEntries) - BbsList.entries_.size();
  for (BbsEntry& entry : ParseBbsList(contents, room)) BbsList.entries_.push_back(std::move(entry));
  BbsList.stored_ = BbsList.Count();
}

void CheckBbsListSaveable() {
  const std::string blocker = ReplacementBlocker(kBbsListFile, kBbsListReplacementFile, kBbsListLockFile);
  if (blocker.empty()) return;
  BbsList.takes_new_ = false;
  ErrorLog("VANTRELL.DAT cannot be saved, so the list takes no new boards: " + blocker);
}

std::string BbsListLockPath(std::string_view name) {
  return DirectoryOf(FollowLinks(name)) + std::string(kBbsListLockFile);
}

int ChangeBbsListFile(std::string_view name, const ListChange& change, const ListLockWait& wait) {
  // Nodes may share the list by symbolic links from their own directories:
  // it is locked and replaced where it really lies, so every node takes the
  // same lock and the link stays a link.
  const std::string list = FollowLinks(name);
  File lock;
  if (int error = lock.Open(DirectoryOf(list) + std::string(kBbsListLockFile), File::Mode::Append)) return error;
  int locked = PlatformTryLockWholeFile(lock);
  if (locked == kLockViolation) {
    if (wait.waiting) wait.waiting();
    locked = wait.seconds ? PlatformLockWholeFileWithin(lock, *wait.seconds * 1000) : PlatformLockWholeFile(lock);
  }
  if (locked != 0) return locked;

  std::string contents;
  int error = ReadWholeFile(list, &contents);
  if (error == 0) {
    ListReading reading = ReadBbsListLines(contents, BbsTable::kMaxEntries);
    if (change(contents, reading) == ListChangeResult::Write) {
      std::string written;
      for (const BbsEntry& entry : reading.entries) written += FormatBbsLine(entry);
      error = ReplaceFile(list, written);
    }
  }
  int unlocked = PlatformUnlockWholeFile(lock);
  int closed = lock.Close();
  return error != 0 ? error : unlocked != 0 ? unlocked : closed;
}

bool SaveBbsList() {
  if (BbsList.stored_ >= BbsList.Count()) return true;
  bool kept = true;
  std::vector<BbsEntry> saved;
  IoCheck(ChangeBbsListFile(kBbsListFile, [&saved, &kept](const std::string&, ListReading& reading) {
    // A list that another node filled to the last slot is left as it is;
    // the waiting entries are dropped rather than lines of the file beyond
    // the table.
    if (reading.truncated) {
      saved = std::move(reading.entries);
      kept = false;
      return ListChangeResult::Leave;
    }
    // What is on disk now, other nodes' entries included, then ours.
    for (int slot = BbsList.stored_ + 1; slot <= BbsList.Count(); ++slot) {
      if (reading.entries.size() >= static_cast<std::size_t>(BbsTable::kMaxEntries)) {
        kept = false;
        break;
      }
      reading.entries.push_back(BbsList.Entry(slot));
    }
    saved = reading.entries;
    return ListChangeResult::Write;
  }), kBbsListFile);
  BbsList.entries_ = std::move(saved);
  BbsList.stored_ = BbsList.Count();
  return kept;
}

}  // namespace app
}  // namespace vantrell
