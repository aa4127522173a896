// What both list importers promise for any input: they end, each row is
// either refused with a reason or gives an entry the form could have saved,
// which the list file then holds and reads back unchanged.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "tools/list/import_formats.h"

namespace vantrell {
inline namespace test_support {

inline void CheckImportedRow(const ImportRow& row) {
  RowEntry made = EntryFromRow(row);
  if (!made.problems.empty()) return;
  if (!EntryProblems(made.entry).empty()) std::abort();
  std::vector<BbsEntry> back = ParseBbsList(FormatBbsLine(made.entry), 2);
  if (back.size() != 1 || back[0] != made.entry) std::abort();
}

// Reads text with the reader, every row checked as it comes; the count the
// reader gives is the rows it handed on.
inline void CheckImportedRows(ImportReading (*read)(std::istream&, const RowSink&), std::string_view text) {
  std::istringstream in{std::string(text)};
  std::size_t rows = 0;
  ImportReading reading = read(in, [&rows](ImportRow& row) {
    ++rows;
    CheckImportedRow(row);
  });
  if (reading.rows != rows) std::abort();
}

}  // namespace test_support
}  // namespace vantrell
