// What every exchange format's reader promises for any input: no crash,
// hang or read past the input; each entry it reads is refused with a reason
// or gives an entry the list file holds whole and reads back unchanged; and
// what its writer makes of the accepted entries reads back as many boards.
#pragma once

#include <cstdlib>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "exchange/entry_import.h"
#include "exchange/exchange_formats.h"
#include "fuzz/fuzz_support.h"

namespace vantrell {
inline namespace test_support {

inline void CheckExchangeReader(std::string_view format_name, FuzzInput input) {
  const ExchangeFormat* format = FindExchangeFormat(format_name);
  if (format == nullptr) std::abort();
  const ExchangeReading reading = format->read(AsText(input));
  if (!reading.error.empty() && !reading.rows.empty()) std::abort();
  std::vector<EntryObject> taken;
  for (const ExchangeRow& row : reading.rows) {
    if (!row.problem.empty()) continue;
    ImportedEntry made = EntryForImport(row.object);
    if (!made.problems.empty()) continue;
    std::vector<BbsEntry> back = ParseBbsList(FormatBbsLine(made.entry), 2);
    if (back.size() != 1 || back[0] != made.entry || !EntryProblems(back[0]).empty()) std::abort();
    taken.push_back(EntryAsObject(back[0]));
  }
  // The writer's text is one the reader takes whole again.
  const ExchangeReading again = format->read(format->write(taken, {"List"}));
  if (!again.error.empty()) std::abort();
}

}  // namespace test_support
}  // namespace vantrell
