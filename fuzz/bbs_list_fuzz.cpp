// VANTRELL.DAT: any file loads without harm, every entry it gives writes back
// and reads back as the same entry, its tail read without harm, and a save
// keeps all of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"

using namespace vantrell;

namespace {

std::vector<BbsEntry> Reread(const std::vector<BbsEntry>& entries) {
  std::string contents;
  for (const BbsEntry& entry : entries) contents += FormatBbsLine(entry);
  return ParseBbsList(contents, BbsTable::kMaxEntries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  BbsList.Clear();
  WriteScratchFile(kBbsListFile, FuzzInput(data, size));

  RunReader([] { LoadBbsList(); });
  std::vector<BbsEntry> loaded = BbsList.Entries();
  if (Reread(loaded) != loaded) std::abort();
  // The reading with every line and its faults loads what the door loads.
  const std::string_view contents = AsText(FuzzInput(data, size));
  ListReading reading = ReadBbsListLines(contents, BbsTable::kMaxEntries);
  if (reading.entries != loaded) std::abort();
  // Every tail, whatever it holds, reads as an object with the entry's name
  // and gives an entry whose line keeps it.
  for (const BbsEntry& entry : loaded) {
    EntryObject object = EntryAsObject(entry);
    if (!object.is_object() || !object.contains("name")) std::abort();
    BbsEntry again = EntryFromObject(object);
    if (!ParseBbsList(FormatBbsLine(again), 2).at(0).Tail.starts_with(again.Tail)) std::abort();
  }

  // One new entry saved: the file then holds what was loaded and the new one.
  if (BbsList.AddSlot()) {
    BbsList.Entry(BbsList.Count()).Name = "Fuzz Board";
    RunReader([] { SaveBbsList(); });
    std::string saved;
    if (ReadWholeFile(kBbsListFile, &saved) != 0) std::abort();
    std::vector<BbsEntry> expected = loaded;
    expected.push_back(BbsEntry{});
    expected.back().Name = "Fuzz Board";
    if (ParseBbsList(saved, BbsTable::kMaxEntries) != expected) std::abort();
  }
  BbsList.Clear();
  return 0;
}
