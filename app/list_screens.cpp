#include "app/list_screens.h"

#include <string_view>

#include "app/bbs_list.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/local_screen.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

constexpr char kUpperHalfBlock = static_cast<char>(0xDF);
constexpr char kDoubleRule = static_cast<char>(0xCD);
constexpr int kTitleWidth = 79;

constexpr std::string_view kTitle = " Vantrell 2.0 - the shared BBS list of this system";
constexpr std::string_view kColumnHeader = "Name of BBS          Number        BBS Software     Modem Speed";
constexpr std::string_view kPausePrompt = "Press <ENTER> to continue";
constexpr int kPauseColumn = 28;
constexpr int kLastPageRow = 20;

// Where the four fields of a results row start.
struct ResultColumn {
  int column;
  std::string_view (*field)(const BbsEntry&);
};
constexpr ResultColumn kResultColumns[] = {
    {kResultsColumn, [](const BbsEntry& e) { return e.Name.view(); }},
    {31, [](const BbsEntry& e) { return e.PhoneNum.view(); }},
    {45, [](const BbsEntry& e) { return e.Software.view(); }},
    {62, [](const BbsEntry& e) { return e.Speed.view(); }},
};

// The row the last line end left the cursor on; the local screen mirrors
// the caller's.
int CursorRow() { return LocalCursorRow(); }

}  // namespace

void ShowTitle() {
  DoorWriteLn(1, 15, 0, PadRight(kTitle, kTitleWidth));
  DoorWriteLn(0, 9, 0, RepeatChar(kTitleWidth, kUpperHalfBlock));
  DoorGotoXY(22, 1);
  DoorWrite(0, 15, 0, RepeatChar(kTitleWidth, kDoubleRule));
}

void ShowResultsHeader() {
  DoorGotoXY(4, kResultsColumn);
  DoorWriteLn(1, 15, 0, kColumnHeader);
  DoorGotoXY(CursorRow(), kResultsColumn);
  DoorWriteLn(0, 9, 0, RepeatChar(static_cast<std::int16_t>(kColumnHeader.size()), kUpperHalfBlock));
}

void ClearResultsPage() {
  for (int row = kFirstResultRow; row <= kLastPageRow; ++row) {
    DoorGotoXY(row, 1);
    DoorWriteLn(0, 0, 0, RepeatChar(kTitleWidth, ' '));
  }
}

void ShowResultRow(const BbsEntry& entry) {
  int row = CursorRow();
  const std::size_t last = std::size(kResultColumns) - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    DoorGotoXY(row, kResultColumns[i].column);
    if (i < last)
      DoorWrite(0, 15, 0, kResultColumns[i].field(entry));
    else
      DoorWriteLn(0, 15, 0, kResultColumns[i].field(entry));
  }
}

void PauseForKey(std::uint8_t blank_line_foreground, int row) {
  DoorWriteLn(0, blank_line_foreground, 0, "");
  const bool follow_cursor = row == 0;
  DoorGotoXY(follow_cursor ? CursorRow() : row, kPauseColumn);
  DoorWriteLn(1, 15, 0, kPausePrompt);
  DoorGotoXY(follow_cursor ? CursorRow() : row + 1, kPauseColumn);
  DoorWriteLn(0, 9, 0, RepeatChar(static_cast<std::int16_t>(kPausePrompt.size()), kUpperHalfBlock));
  DoorGetKey();
}

void ListBbses() {
  DoorClearScreen();
  ShowTitle();
  ShowResultsHeader();
  const int count = BbsList.Count();
  const int pages = count <= kResultsPerPage ? 1 : (count + kResultsPerPage - 1) / kResultsPerPage;
  for (int page = 1; page <= pages; ++page) {
    DoorGotoXY(kFirstResultRow, kResultsColumn);
    if (page > 1) ClearResultsPage();
    DoorGotoXY(kFirstResultRow, 1);
    const int first = kResultsPerPage * (page - 1) + 1;
    const int last = page == pages ? count : kResultsPerPage * page;
    for (int slot = first; slot <= last; ++slot) ShowResultRow(BbsList.Entry(slot));
    PauseForKey(7);
  }
}

}  // namespace app
}  // namespace vantrell
