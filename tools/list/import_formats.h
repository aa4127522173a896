// Lists from other programs: CSV (RFC 4180, a heading row of column keys)
// and JSON (an array of objects), both UTF-8, read into rows; each row made
// into an entry only when every value passes the entry form's rules.
#pragma once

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
  std::vector<std::pair<std::string, std::string>> values;  // UTF-8 as given
  std::optional<EntryObject> object;  // instead, the entry an exchange format read
  std::string problem;  // set when the row itself could not be read
};

// What a reader made of the whole input.
struct ImportedRows {
  std::string_view unit;  // what a row is called in messages: "row", "object"
  std::vector<ImportRow> rows;
  std::string error;  // set when the input as a whole is unreadable
};

ImportedRows ReadCsvRows(std::string_view text);
ImportedRows ReadJsonRows(std::string_view text);
// The rows of text in the named format: the tool's own csv or json, or one
// of the exchange formats (exchange/exchange_formats.h); none for a name
// that is neither.
std::optional<ImportedRows> ReadRows(std::string_view format, std::string_view text);

// The entry a row gives, and why it is refused (empty when it is taken).
struct RowEntry {
  BbsEntry entry;
  std::vector<std::string> problems;
};
RowEntry EntryFromRow(const ImportRow& row);

}  // namespace tools_list
}  // namespace vantrell
