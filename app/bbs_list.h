// The shared list of BBSes: one entry record, the process-wide table and
// VANTRELL.DAT, the text file all nodes share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/bounded_text.h"

namespace vantrell::inline app {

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

  // Slots up to here are known to be in VANTRELL.DAT; the ones after them
  // are waiting for SaveBbsList.
  std::int16_t StoredCount() const { return stored_; }

 private:
  friend void LoadBbsList();
  friend void SaveBbsList();
  std::vector<BbsEntry> entries_;
  std::int16_t stored_ = 0;
};

// The process-wide list.
extern BbsTable BbsList;

// The list file's name in the current directory, and its companion that
// SaveBbsList locks (never replaced, so the lock holds across the rename).
inline constexpr std::string_view kBbsListFile = "VANTRELL.DAT";
inline constexpr std::string_view kBbsListLockFile = "VANTRELL.LCK";

// Appends the entries of VANTRELL.DAT to BbsList; an I/O error ends the door.
void LoadBbsList();
// Adds the waiting entries to VANTRELL.DAT as it is on disk now, under the
// list's lock, and replaces the file whole; BbsList then holds what was
// saved, other nodes' entries included. An I/O error ends the door and
// leaves the previous file whole.
void SaveBbsList();

// The entries of a list file's contents, at most limit of them; *truncated
// is set when the contents held more.
std::vector<BbsEntry> ParseBbsList(std::string_view contents, std::size_t limit, bool* truncated = nullptr);
// One line of the file, CR LF included.
std::string FormatBbsLine(const BbsEntry& entry);

}  // namespace vantrell::app
