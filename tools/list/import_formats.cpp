#include "tools/list/import_formats.h"

#include <csv.h>

#include <nlohmann/json.hpp>

#include "app/entry_rules.h"
#include "exchange/entry_import.h"
#include "exchange/exchange_formats.h"
#include "session/cp437_text.h"
#include "tools/list/list_columns.h"

namespace vantrell {
inline namespace tools_list {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A column key as the input wrote it, folded for matching.
std::string FoldedKey(std::string_view key) {
  std::size_t first = key.find_first_not_of(" \t");
  std::size_t last = key.find_last_not_of(" \t");
  std::string folded(first == std::string_view::npos ? std::string_view() : key.substr(first, last - first + 1));
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// The state libcsv's callbacks fill: the fields of the record being read,
// the heading, and the rows so far.
struct CsvReading {
  ImportedRows result{"row", {}, {}};
  std::vector<std::string> heading;
  std::vector<std::string> fields;
  int record = 0;
};

void CsvField(void* data, std::size_t size, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  reading.fields.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

void CsvRecordEnd(int, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  ++reading.record;
  std::vector<std::string> fields = std::move(reading.fields);
  reading.fields.clear();
  if (reading.record == 1) {
    for (const std::string& key : fields) reading.heading.push_back(FoldedKey(key));
    return;
  }
  ImportRow row;
  row.number = reading.record;
  if (fields.size() != reading.heading.size()) {
    row.problem = "has " + std::to_string(fields.size()) + " fields, the heading " +
                  std::to_string(reading.heading.size());
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) row.values.emplace_back(reading.heading[i], std::move(fields[i]));
  }
  reading.result.rows.push_back(std::move(row));
}

// Blanks belong to the field: nothing is trimmed from unquoted fields.
int NoBlanks(unsigned char) { return 0; }

// A JSON value as the text of a column; false when it is no text, number,
// boolean or null.
bool JsonText(const nlohmann::json& value, std::string& text) {
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_boolean()) {
    text = value.get<bool>() ? "Y" : "N";
  } else if (value.is_number_integer()) {
    text = std::to_string(value.get<std::int64_t>());
  } else if (value.is_number_unsigned()) {
    text = std::to_string(value.get<std::uint64_t>());
  } else if (value.is_null()) {
    text.clear();
  } else {
    return false;
  }
  return true;
}

// Y, yes, true and 1 set an attribute; N, no, false, 0 and nothing clear it.
bool ReadAttribute(std::string_view text, bool& attribute) {
  const std::string folded = FoldedKey(text);
  for (std::string_view yes : {"y", "yes", "true", "1"})
    if (folded == yes) return attribute = true;
  for (std::string_view no : {"", "n", "no", "false", "0"})
    if (folded == no) return !(attribute = false);
  return false;
}

}  // namespace

ImportedRows ReadCsvRows(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  CsvReading reading;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    reading.result.error = "out of memory";
    return reading.result;
  }
  csv_set_space_func(&parser, NoBlanks);
  std::size_t read = csv_parse(&parser, text.data(), text.size(), CsvField, CsvRecordEnd, &reading);
  if (read != text.size() || csv_fini(&parser, CsvField, CsvRecordEnd, &reading) != 0) {
    reading.result.error = "not CSV at row " + std::to_string(reading.record + 1) + ": " +
                           csv_strerror(csv_error(&parser)) + " (a quote out of place?)";
  }
  csv_free(&parser);
  if (reading.result.error.empty()) {
    for (std::size_t i = 0; i < reading.heading.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (reading.heading[i] == reading.heading[j])
          reading.result.error = "the heading names the column '" + reading.heading[i] + "' twice";
    if (reading.record == 0) reading.result.error = "no heading row";
  }
  return reading.result;
}

ImportedRows ReadJsonRows(std::string_view text) {
  ImportedRows result{"object", {}, {}};
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  nlohmann::json list;
  try {
    list = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // A syntax error, or a number too large for any type (out_of_range).
    std::string what = error.what();
    // The library's own tag in front of the message says nothing to a sysop.
    if (std::size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
    result.error = "not JSON: " + what;
    return result;
  }
  if (!list.is_array()) {
    result.error = "not a JSON array of objects";
    return result;
  }
  int number = 0;
  for (const nlohmann::json& item : list) {
    ImportRow row;
    row.number = ++number;
    if (!item.is_object()) {
      row.problem = "is not an object";
    } else {
      for (const auto& [key, value] : item.items()) {
        std::string text_value;
        if (!JsonText(value, text_value)) {
          row.problem = "holds an array or an object as '" + key + "'";
          break;
        }
        row.values.emplace_back(FoldedKey(key), std::move(text_value));
      }
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

std::optional<ImportedRows> ReadRows(std::string_view format, std::string_view text) {
  if (format == "csv") return ReadCsvRows(text);
  if (format == "json") return ReadJsonRows(text);
  const ExchangeFormat* exchange = FindExchangeFormat(format);
  if (exchange == nullptr) return std::nullopt;
  ExchangeReading reading = exchange->read(text);
  ImportedRows rows{reading.unit, {}, std::move(reading.error)};
  for (ExchangeRow& read : reading.rows) {
    ImportRow row;
    row.number = read.number;
    row.problem = std::move(read.problem);
    if (row.problem.empty()) row.object = std::move(read.object);
    rows.rows.push_back(std::move(row));
  }
  return rows;
}

RowEntry EntryFromRow(const ImportRow& row) {
  RowEntry made;
  if (!row.problem.empty()) {
    made.problems.push_back(row.problem);
    return made;
  }
  if (row.object) {
    ImportedEntry imported = EntryForImport(*row.object);
    return {std::move(imported.entry), std::move(imported.problems)};
  }
  const std::vector<ListColumn>& columns = ListColumns();
  std::vector<std::string> texts(columns.size());
  for (const auto& [key, value] : row.values) {
    std::size_t found = 0;
    while (found < columns.size() && columns[found].key != key) ++found;
    if (found == columns.size()) {
      made.problems.push_back("has a column '" + key + "' the list does not know");
      continue;
    }
    texts[found] = value;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ListColumn& column = columns[i];
    if (!column.field) {
      if (!ReadAttribute(texts[i], made.entry.*column.attribute))
        made.problems.push_back(std::string(column.key) + " must be Y or N");
      continue;
    }
    const std::string_view label = RuleOf(*column.field).label;
    std::optional<std::string> cp437 = Utf8ToCp437Text(texts[i]);
    if (!cp437) {
      made.problems.push_back(std::string(label) + " is not UTF-8 or holds a character code page 437 has no place for");
      continue;
    }
    if (std::string problem = CheckEntryField(*column.field, *cp437); !problem.empty()) {
      made.problems.push_back(problem);
      continue;
    }
    if (column.field == EntryField::PhoneNum)
      made.entry.PhoneNum = *StoredPhone(*cp437);
    else
      SetFieldValue(made.entry, *column.field, *cp437);
  }
  return made;
}

}  // namespace tools_list
}  // namespace vantrell
