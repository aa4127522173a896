#include "app/bbs_list.h"

#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/locks.h"
#include "session/door_exit.h"
#include "session/file_replacement.h"
#include "session/text_helpers.h"

namespace vantrell::inline app {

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
  std::string temporary = DirectoryOf(target) + "VANTRELL.$$$";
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
  IoCheck(ReadWholeFile(kBbsListFile, &contents));
  return contents;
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
}

std::vector<BbsEntry> ParseBbsList(std::string_view contents, std::size_t limit, bool* truncated) {
  std::vector<BbsEntry> entries;
  if (truncated != nullptr) *truncated = false;
  std::size_t start = 0;
  while (start < contents.size() && contents[start] != kCtrlZ) {
    std::size_t end = contents.find('\n', start);
    std::size_t next = end == std::string_view::npos ? contents.size() : end + 1;
    std::string_view line = contents.substr(start, next - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    start = next;
    // A blank line holds no BBS.
    if (line.empty()) continue;
    if (entries.size() >= limit) {
      if (truncated != nullptr) *truncated = true;
      break;
    }
    entries.push_back(ParseLine(line));
  }
  return entries;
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
  line += "\";\r\n";
  return line;
}

void LoadBbsList() {
  std::string contents = ReadListFile();
  std::size_t room = static_cast<std::size_t>(BbsTable::kMaxEntries) - BbsList.entries_.size();
  for (BbsEntry& entry : ParseBbsList(contents, room)) BbsList.entries_.push_back(std::move(entry));
  BbsList.stored_ = BbsList.Count();
}

void SaveBbsList() {
  if (BbsList.stored_ >= BbsList.Count()) return;
  // Nodes may share the list by symbolic links from their own directories:
  // it is locked and replaced where it really lies, so every node takes the
  // same lock and the link stays a link.
  const std::string list = FollowLinks(kBbsListFile);
  File lock;
  IoCheck(lock.Open(DirectoryOf(list) + std::string(kBbsListLockFile), File::Mode::Append));
  IoCheck(PlatformLockWholeFile(lock));

  // What is on disk now, other nodes' entries included, then ours.
  bool full = false;
  std::vector<BbsEntry> saved = ParseBbsList(ReadListFile(), BbsTable::kMaxEntries, &full);
  if (!full) {
    for (int slot = BbsList.stored_ + 1; slot <= BbsList.Count(); ++slot) {
      if (saved.size() >= static_cast<std::size_t>(BbsTable::kMaxEntries)) break;
      saved.push_back(BbsList.Entry(slot));
    }
    std::string contents;
    for (const BbsEntry& entry : saved) contents += FormatBbsLine(entry);
    IoCheck(ReplaceFile(list, contents));
  }
  // A list that another node filled to the last slot is left as it is; the
  // waiting entries are dropped rather than lines of the file beyond the
  // table.
  IoCheck(PlatformUnlockWholeFile(lock));
  IoCheck(lock.Close());
  BbsList.entries_ = std::move(saved);
  BbsList.stored_ = BbsList.Count();
}

}  // namespace vantrell::app
