// Lists from other programs: CSV (RFC 4180, a heading row of column keys)
// and JSON (an array of objects), both UTF-8, read row by row; each row made
// into an entry only when every value passes the entry form's rules.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"

namespace vantrell {
inline namespace tools_list {

// One row of an imported list, its values by the column keys it gave.
struct ImportRow {
  int number = 0;  // the CSV record (the heading is 1) or the JSON object, from 1
  std::string_view unit;  // what it is called in messages: "row", "object", "entry"
  std::vector<std::pair<std::string, std::string>> values;  // UTF-8 as given
  std::optional<EntryObject> object;  // instead, the entry an exchange format read
  std::string problem;  // set when the row itself could not be read
};

// Takes each row as soon as it is read; the reader keeps no row after it.
using RowSink = std::function<void(ImportRow& row)>;

// What a reader made of the whole input.
struct ImportReading {
  std::string_view unit;  // what a row is called in messages
  std::size_t rows = 0;   // how many went to the sink
  std::string error;      // set when the input as a whole is unreadable
};

// The most one row may take in the input (one JSON object or CSV record),
// and how deep JSON may nest: far beyond any list's row, and the bound of
// what reading a hostile file may cost.
inline constexpr std::size_t kMaxRowBytes = 1 << 20;
inline constexpr int kMaxJsonDepth = 64;

// Each reads in from its start to its end one row at a time, so memory
// holds one row whatever the input's size. Rows before an error have gone
// to the sink all the same.
ImportReading ReadCsvRows(std::istream& in, const RowSink& sink);
ImportReading ReadJsonRows(std::istream& in, const RowSink& sink);
// The rows of in in the named format, each to sink as it is read: the
// tool's own csv or json, or one of the exchange formats
// (exchange/exchange_formats.h, which read the whole input first); none for
// a name that is neither.
std::optional<ImportReading> ReadRows(std::string_view format, std::istream& in, const RowSink& sink);

// The entry a row gives, and why it is refused (empty when it is taken).
struct RowEntry {
  BbsEntry entry;
  std::vector<std::string> problems;
};
RowEntry EntryFromRow(const ImportRow& row);

}  // namespace tools_list
}  // namespace vantrell
