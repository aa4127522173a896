// The shared list of BBSes: one entry record, the process-wide table and
// VANTRELL.DAT, the text file all nodes share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace app {

struct BbsEntry {
  BoundedText<20> Name;
  BoundedText<12> PhoneNum;
  BoundedText<15> Software;
  BoundedText<5> Speed;
  BoundedText<17> Sysop;
  bool Pay = false;
  bool CdRom = false;
  bool MessageNetworks = false;
  BoundedText<17> Location;
  BoundedText<60> Description1;
  BoundedText<60> Description2;
  // What the line holds after the ninth field's closing `";`, kept as it
  // stands: the entry's tail (kTailMark and one JSON object, see
  // entry_tail.h), or a newer program's tail. Empty on a line of the
  // original layout, which then stays byte for byte as it was.
  std::string Tail;
  friend bool operator==(const BbsEntry&, const BbsEntry&) = default;
};

// The entries in file order, slots numbered 1 to Count(). The table grows as
// needed but never past the 16-bit signed count.
class BbsTable {
 public:
  static constexpr std::int16_t kMaxEntries = 32767;

  std::int16_t Count() const { return static_cast<std::int16_t>(entries_.size()); }
  bool Full() const { return entries_.size() >= static_cast<std::size_t>(kMaxEntries); }
  // Slot 1 to Count(); any other number is a bug of the caller and aborts.
  BbsEntry& Entry(int slot);
  const BbsEntry& Entry(int slot) const;
  // A new empty slot at the end, number Count(); false when the table is full.
  bool AddSlot();
  // Takes the last slot back (an entry the caller did not confirm).
  void DropLast();
  void Clear();
  const std::vector<BbsEntry>& Entries() const { return entries_; }

  // False once the list is known not to be saveable (CheckBbsListSaveable):
  // then the form takes no new entries. Clear makes it true again.
  bool TakesNewEntries() const { return takes_new_; }

  // Slots up to here are known to be in VANTRELL.DAT; the ones after them
  // are waiting for SaveBbsList.
  std::int16_t StoredCount() const { return stored_; }

 private:
  friend void LoadBbsList();
  friend bool SaveBbsList();
  friend void CheckBbsListSaveable();
  std::vector<BbsEntry> entries_;
  std::int16_t stored_ = 0;
  bool takes_new_ = true;
};

// The process-wide list.
extern BbsTable BbsList;

// The list file's name in the current directory, and its companion that
// SaveBbsList locks (never replaced, so the lock holds across the rename).
inline constexpr std::string_view kBbsListFile = "VANTRELL.DAT";
// What begins a tail the door keeps: "#v" and the tail's version; the door
// reads version 1 and keeps any other as it stands.
inline constexpr std::string_view kTailPrefix = "#v";
inline constexpr std::string_view kBbsListLockFile = "VANTRELL.LCK";
// The new list a save writes beside the old one before it renames it over.
inline constexpr std::string_view kBbsListReplacementFile = "VANTRELL.$$$";

// Appends the entries of VANTRELL.DAT to BbsList; an I/O error ends the door.
void LoadBbsList();
// Finds out whether SaveBbsList could save the list: VANTRELL.DAT where it
// really lies, its directory, the new file beside it and VANTRELL.LCK.
// When not, Vant01.ERR names what is in the way and why, and BbsList takes
// no new entries.
void CheckBbsListSaveable();
// Adds the waiting entries to VANTRELL.DAT as it is on disk now, under the
// list's lock, and replaces the file whole; BbsList then holds what was
// saved, other nodes' entries included. True when every waiting entry is in
// the file, made durable; false when another node filled the list first and
// they were dropped. An I/O error ends the door and leaves the previous file
// whole.
bool SaveBbsList();

// The entries of a list file's contents, at most limit of them; *truncated
// is set when the contents held more.
std::vector<BbsEntry> ParseBbsList(std::string_view contents, std::size_t limit, bool* truncated = nullptr);

// One line of a list file as the door reads it.
struct ListLine {
  int number = 0;         // from 1, as an editor counts lines
  std::string_view text;  // without its line end
  int entry = 0;          // the entry it loads as, from 1; 0 when the door loads nothing from it
  // Each way the door reads the line otherwise than it shows, or leaves it.
  std::vector<std::string> faults;
};

// A list file's contents read exactly as ParseBbsList reads them, with every
// line of the file and its faults; the lines view the contents.
struct ListReading {
  std::vector<BbsEntry> entries;
  std::vector<ListLine> lines;
  bool truncated = false;
  // No line is read otherwise than it shows, so writing the entries back
  // keeps everything the file says.
  bool Sound() const;
};
ListReading ReadBbsListLines(std::string_view contents, std::size_t limit);

// What a change to the list file decides once it has seen the file.
enum class ListChangeResult { Write, Leave };
// Given the file's contents and their reading; changes reading.entries.
using ListChange = std::function<ListChangeResult(const std::string& contents, ListReading& reading)>;
// How a change waits for the list's lock while another program holds it.
struct ListLockWait {
  std::optional<unsigned> seconds;  // none: as long as it takes, as the door waits
  std::function<void()> waiting;    // called once when the lock is found held
};
// Under the list's lock (the one SaveBbsList takes, beside the list where
// it really lies), reads the named list file again, lets change change its
// entries and replaces the file whole with them, unless change leaves it.
// 0 or the DOS error number (kLockViolation when the wait ran out); the
// file is then as it was.
int ChangeBbsListFile(std::string_view name, const ListChange& change, const ListLockWait& wait = {});
// The lock file of the named list.
std::string BbsListLockPath(std::string_view name);
// One line of the file, CR LF included.
std::string FormatBbsLine(const BbsEntry& entry);

}  // namespace app
}  // namespace vantrell
