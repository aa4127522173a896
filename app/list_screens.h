// The title header shared by the list, the search results and the entry
// form; the List command; and the results table it shares with Search.
#pragma once

#include <cstdint>

namespace vantrell {
inline namespace app {

struct BbsEntry;

// Rows 1, 2 and 22 of a cleared screen; the cursor is left on row 22.
void ShowTitle();
// The L command: every entry, twelve to a page, a pause after each page.
void ListBbses();

// The column header on row 4 from column 10 (from column 3 with the
// internet setting, whose table shows the address), and its bar under it.
void ShowResultsHeader();
// Rows 6 to 20 blanked from column 1.
void ClearResultsPage();
// One entry's row (name, number, software, speed; with the internet
// setting name, address, software) on the cursor's row; the line ends
// after its last field.
void ShowResultRow(const BbsEntry& entry);
// A blank line in the colour given, "Press <ENTER> to continue" at column 28
// with its bar on the next row, then one key. The prompt goes on the row
// given, or with 0 on the row the blank line left the cursor on.
void PauseForKey(std::uint8_t blank_line_foreground, int row = 0);

// The rows a results page holds, the first of them, and the column the
// header and the names start in.
inline constexpr int kResultsPerPage = 12;
inline constexpr int kFirstResultRow = 6;
inline constexpr int kResultsColumn = 10;

}  // namespace app
}  // namespace vantrell
