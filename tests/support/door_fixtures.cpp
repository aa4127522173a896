/*
 * Builds in memory the files a host leaves for the door and lays them out in a node directory. The
 * QuickBBS record starts as a fixed byte pattern with fields laid over it, so a byte that a run
 * changes shows up in a comparison. PrepareNode fills the directory and CallerOptions makes the
 * options for a door started there.
 */
#include "tests/support/door_fixtures.h"

#include <string_view>

namespace e2e {
namespace {

constexpr std::size_t kQuickBbs276Size = 702;
constexpr std::size_t kExternalLogoff = 700;

// A text[N] field: the length byte and the characters; the bytes behind the
// text keep the pattern, as a host's record keeps whatever it held.
void PutText(std::string& record, std::size_t offset, std::size_t max, std::string_view text) {
  // A longer text is cut to N, so it cannot run into the next field: "SECRET" at 303 sets the
  // length 6, fills 304 to 309 and leaves 310 to 318 as they were.
  if (text.size() > max) text = text.substr(0, max);
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}

}  // namespace

std::string GapDoorSys(const DropFileCaller& caller) {
  const std::string lines[] = {
      caller.port,  "38400", "8", "1", caller.speed, "Y", "N", "Y", "Y", caller.name, caller.city,
      "555-201-7700", "555-201-7701", "SECRET", std::to_string(caller.security), "12", "12-20-26",
      std::to_string(caller.minutes * 60), std::to_string(caller.minutes), caller.graphics, "24"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string PatternRecord(std::size_t size) {
  std::string record(size, '\0');
  // 37 is odd, so 256 different values pass before the pattern repeats: 11, 48, 85 and so on.
  for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return record;
}

std::string QuickBbs276ExitInfo() {
  std::string record = PatternRecord(kQuickBbs276Size);
  PutText(record, 241, 35, "JANE CALLER");     // FullName (also the handle)
  PutText(record, 277, 25, "Salem, MA");       // City
  PutText(record, 303, 15, "SECRET");          // Password
  PutText(record, 319, 12, "555-201-7700");    // DataPhone
  PutText(record, 332, 12, "555-201-7701");    // VoicePhone
  PutText(record, 345, 5, "21:40");            // LastTime
  PutText(record, 351, 8, "12-20-26");         // LastDate
  PutText(record, 420, 5, "13:55");            // LoginTime
  PutText(record, 426, 8, "12-22-26");         // LoginDate
  // Entries lie 9 bytes apart: k = 2 puts MENUC at 473, and from k = 3 on the length is 0.
  for (std::size_t k = 0; k < 20; ++k)         // MenuStack
    PutText(record, 455 + 9 * k, 8, k < 3 ? std::string("MENU") + static_cast<char>('A' + k) : "");
  PutText(record, 651, 48, "wants to talk about the door");  // PageReason
  record[360] = 0x40;                          // Attributes1: bit 6 (Sex 2)
  record[kExternalLogoff] = 1;
  return record;
}

std::string QuickBbs276ExitInfoAfterRun() {
  std::string record = QuickBbs276ExitInfo();
  record[kExternalLogoff] = 0;
  return record;
}

std::string BoardLine(const Board& board) {
  std::string line;
  // The opening quote makes line non-empty even after an empty name, so each later field gets the
  // full separator.
  for (const std::string* field : {&board.name, &board.number, &board.speed, &board.software,
                                   &board.location, &board.sysop, &board.attributes,
                                   &board.description1, &board.description2})
    line += (line.empty() ? "\"" : "\",\"") + *field;
  return line + "\";\r\n";
}

std::string BoardListFile(const std::vector<Board>& boards) {
  std::string file;
  for (const Board& board : boards) file += BoardLine(board);
  return file;
}

void PrepareNode(const NodeDirectory& node, const DropFileCaller& caller) {
  // The copy overwrites files of the same name, so it comes before the writes.
  node.CopyExample();
  node.Write("DOOR.SYS", GapDoorSys(caller));
  node.Write("EXITINFO.BBS", QuickBbs276ExitInfo());
}

DoorOptions CallerOptions(const NodeDirectory& node, CallerLine line) {
  DoorOptions options;
  options.line = line;
  options.environment = {{"QUICK", node.path()}};
  return options;
}

::testing::AssertionResult EnterInColor(DoorProcess& door) {
  if (auto question = door.WaitFor("Select: "); !question) return question;
  door.Send("c");
  return door.WaitFor(kMenuShown);
}

}  // namespace e2e
