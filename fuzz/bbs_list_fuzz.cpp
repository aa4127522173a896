// VANTRELL.DAT: any file loads without harm, every entry it gives writes back
// and reads back as the same entry, its tail read without harm (and shown
// by the screens without a control character), and a save keeps all of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"
#include "app/entry_view.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"

using namespace vantrell;

namespace {

std::vector<BbsEntry> Reread(const std::vector<BbsEntry>& entries) {
  std::string contents;
  for (const BbsEntry& entry : entries) contents += FormatBbsLine(entry);
  return ParseBbsList(contents, BbsTable::kMaxEntries);
}

// Aborts on a control character or DEL.
void ExpectPrintable(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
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
    // What the internet screens show of the tail reaches no terminal as a control.
    ExpectPrintable(InternetText(entry, 38));
    ExpectPrintable(SinceYear(object));
    for (const std::string& address : InternetAddressTexts(entry)) ExpectPrintable(address);
    for (const ServiceLine& line : ServiceLines(object, 66)) {
      ExpectPrintable(line.protocol);
      ExpectPrintable(line.address);
      ExpectPrintable(line.finding);
    }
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
