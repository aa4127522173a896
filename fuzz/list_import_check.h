// What both list importers promise for any input: a row is either refused
// with a reason or gives an entry the form could have saved, which the list
// file then holds and reads back unchanged.
#pragma once

#include <cstdlib>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "tools/list/import_formats.h"

namespace vantrell {
inline namespace test_support {

inline void CheckImportedRows(const ImportedRows& imported) {
  for (const ImportRow& row : imported.rows) {
    RowEntry made = EntryFromRow(row);
    if (!made.problems.empty()) continue;
    if (!EntryProblems(made.entry).empty()) std::abort();
    std::vector<BbsEntry> back = ParseBbsList(FormatBbsLine(made.entry), 2);
    if (back.size() != 1 || back[0] != made.entry) std::abort();
  }
}

}  // namespace test_support
}  // namespace vantrell
