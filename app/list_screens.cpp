/*
 * Draws the title, the results table and the pause prompt, and pages the whole list through them.
 * Layout() picks the column table from DoorListSettings.internet on each call, so header and rows
 * agree only while that setting stays the same. The cursor carries the position between calls: a
 * row is drawn where the cursor stands, and its last field ends the line, which puts the next row
 * under it. A caller therefore places the cursor before the first row.
 */
#include "app/list_screens.h"

#include <span>
#include <string>
#include <string_view>

#include "app/bbs_list.h"
#include "app/entry_view.h"
#include "app/list_settings.h"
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
constexpr std::string_view kPausePrompt = "Press <ENTER> to continue";
constexpr int kPauseColumn = 28;
// On a full page the pause reaches down to here: entries fill rows 6 to 17, row 18 stays blank,
// and prompt and bar take 19 and 20.
constexpr int kLastPageRow = 20;

// Where a field of a results row starts, and its text.
struct ResultColumn {
  int column;
  std::string (*field)(const BbsEntry&);
};
// The table as it has always been: name, number, software, speed.
constexpr ResultColumn kModemColumns[] = {
    {kResultsColumn, [](const BbsEntry& e) { return e.Name.str(); }},
    {31, [](const BbsEntry& e) { return e.PhoneNum.str(); }},
    {45, [](const BbsEntry& e) { return e.Software.str(); }},
    {62, [](const BbsEntry& e) { return e.Speed.str(); }},
};
// With the internet setting: the address (or the number and speed of a
// board that has none) takes the place of number and speed.
constexpr int kAddressWidth = 38;
// kAddressWidth columns from 24 end at 61, which leaves 62 blank before the software at 63.
constexpr ResultColumn kInternetColumns[] = {
    {3, [](const BbsEntry& e) { return e.Name.str(); }},
    {24, [](const BbsEntry& e) { return ReachText(e, kAddressWidth); }},
    {63, [](const BbsEntry& e) { return e.Software.str(); }},
};

// The header over a results table and the columns under it.
struct ResultsLayout {
  int column;
  // Its words must stand over the columns below: with the header at 10, "Number" begins 21
  // characters in, at column 31.
  std::string_view header;
  std::span<const ResultColumn> columns;
};
constexpr ResultsLayout kModemLayout = {
    kResultsColumn, "Name of BBS          Number        BBS Software     Modem Speed", kModemColumns};
constexpr ResultsLayout kInternetLayout = {
    3, "Name of BBS          Address                                BBS Software", kInternetColumns};

const ResultsLayout& Layout() { return DoorListSettings.internet ? kInternetLayout : kModemLayout; }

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
  const ResultsLayout& layout = Layout();
  DoorGotoXY(4, layout.column);
  DoorWriteLn(1, 15, 0, layout.header);
  DoorGotoXY(CursorRow(), layout.column);
  DoorWriteLn(0, 9, 0, RepeatChar(static_cast<std::int16_t>(layout.header.size()), kUpperHalfBlock));
}

void ClearResultsPage() {
  for (int row = kFirstResultRow; row <= kLastPageRow; ++row) {
    DoorGotoXY(row, 1);
    DoorWriteLn(0, 0, 0, RepeatChar(kTitleWidth, ' '));
  }
}

void ShowResultRow(const BbsEntry& entry) {
  int row = CursorRow();
  const std::span<const ResultColumn> columns = Layout().columns;
  const std::size_t last = columns.size() - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    DoorGotoXY(row, columns[i].column);
    if (i < last)
      DoorWrite(0, 15, 0, columns[i].field(entry));
    else
      DoorWriteLn(0, 15, 0, columns[i].field(entry));
  }
}

void PauseForKey(std::uint8_t blank_line_foreground, int row) {
  DoorWriteLn(0, blank_line_foreground, 0, "");
  const bool follow_cursor = row == 0;
  DoorGotoXY(follow_cursor ? CursorRow() : row, kPauseColumn);
  DoorWriteLn(1, 15, 0, kPausePrompt);
  // The prompt's line end has already moved the cursor down, so following it gives the next row; a
  // fixed row has to add the 1 itself.
  DoorGotoXY(follow_cursor ? CursorRow() : row + 1, kPauseColumn);
  DoorWriteLn(0, 9, 0, RepeatChar(static_cast<std::int16_t>(kPausePrompt.size()), kUpperHalfBlock));
  DoorGetKey();
}

void ListBbses() {
  DoorClearScreen();
  ShowTitle();
  ShowResultsHeader();
  const int count = BbsList.Count();
  // Rounds up: 25 entries give (25 + 11) / 12 = 3 pages, the last with slot 25 alone. An empty
  // list still gets one page, where slots 1 to 0 draw nothing and the pause follows the header.
  const int pages = count <= kResultsPerPage ? 1 : (count + kResultsPerPage - 1) / kResultsPerPage;
  for (int page = 1; page <= pages; ++page) {
    DoorGotoXY(kFirstResultRow, kResultsColumn);
    if (page > 1) ClearResultsPage();
    // Blanking has moved the cursor down the page, so it returns to the first row before
    // ShowResultRow reads it.
    DoorGotoXY(kFirstResultRow, 1);
    const int first = kResultsPerPage * (page - 1) + 1;
    const int last = page == pages ? count : kResultsPerPage * page;
    for (int slot = first; slot <= last; ++slot) ShowResultRow(BbsList.Entry(slot));
    PauseForKey(7);
  }
}

}  // namespace app
}  // namespace vantrell
