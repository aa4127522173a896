#include "tools/list/import_formats.h"

#include <csv.h>

#include <istream>
#include <iterator>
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

// The state libcsv's callbacks fill: the fields of the record being read
// and the bytes they took, the heading, and what went to the sink.
struct CsvReading {
  const RowSink* sink = nullptr;
  ImportReading result{"row", 0, {}};
  std::vector<std::string> heading;
  std::vector<std::string> fields;
  std::size_t record_bytes = 0;
  int record = 0;
};

void CsvField(void* data, std::size_t size, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  reading.record_bytes += size + 1;
  // Past the bound the record is refused whole once its block is parsed.
  if (reading.record_bytes > kMaxRowBytes) return;
  reading.fields.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

// The heading names each column once; empty when it does.
std::string HeadingProblem(const std::vector<std::string>& heading) {
  for (std::size_t i = 0; i < heading.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (heading[i] == heading[j]) return "the heading names the column '" + heading[i] + "' twice";
  return {};
}

void CsvRecordEnd(int, void* state) {
  auto& reading = *static_cast<CsvReading*>(state);
  // Once the input is refused, what follows is not looked at.
  if (!reading.result.error.empty() || reading.record_bytes > kMaxRowBytes) return;
  ++reading.record;
  reading.record_bytes = 0;
  std::vector<std::string> fields = std::move(reading.fields);
  reading.fields.clear();
  if (reading.record == 1) {
    for (const std::string& key : fields) reading.heading.push_back(FoldedKey(key));
    reading.result.error = HeadingProblem(reading.heading);
    return;
  }
  ImportRow row;
  row.number = reading.record;
  row.unit = reading.result.unit;
  if (fields.size() != reading.heading.size()) {
    row.problem = "has " + std::to_string(fields.size()) + " fields, the heading " +
                  std::to_string(reading.heading.size());
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) row.values.emplace_back(reading.heading[i], std::move(fields[i]));
  }
  ++reading.result.rows;
  (*reading.sink)(row);
}

// Blanks belong to the field: nothing is trimmed from unquoted fields.
int NoBlanks(unsigned char) { return 0; }

// The bound of one row, for messages.
std::string RowBound() { return std::to_string(kMaxRowBytes >> 20) + " MiB"; }

// How much of one JSON row the parser has taken, counted by the iterator it
// reads through and reset by the reader at each row's end.
struct RowBudget {
  std::size_t used = 0;
  bool exceeded = false;
};

// The input as the JSON parser reads it: a character at a time from the
// stream, ending early once a row has taken more than its bound.
class BoundedInput {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  BoundedInput() = default;
  BoundedInput(std::istream& in, RowBudget* budget) : at_(in), budget_(budget) {}
  char operator*() const { return *at_; }
  BoundedInput& operator++() {
    ++at_;
    if (++budget_->used > kMaxRowBytes) budget_->exceeded = true;
    return *this;
  }
  // Equal to the end past the stream's end or the row's bound.
  bool operator==(const BoundedInput& other) const { return AtEnd() == other.AtEnd(); }

 private:
  bool AtEnd() const { return at_ == std::istreambuf_iterator<char>() || (budget_ != nullptr && budget_->exceeded); }
  std::istreambuf_iterator<char> at_;
  RowBudget* budget_ = nullptr;
};

// The JSON parser's events made into rows: the array's objects, each handed
// on at its end. Nesting is followed only as deep as kMaxJsonDepth.
class JsonRowReader {
 public:
  JsonRowReader(const RowSink& sink, RowBudget& budget) : sink_(sink), budget_(budget) {}
  ImportReading result{"object", 0, {}};

  bool null() { return Text(""); }
  bool boolean(bool value) { return Text(value ? "Y" : "N"); }
  bool number_integer(std::int64_t value) { return Text(std::to_string(value)); }
  bool number_unsigned(std::uint64_t value) { return Text(std::to_string(value)); }
  bool number_float(double, const std::string&) { return Other("a number with a fraction"); }
  bool string(std::string& value) { return Text(std::move(value)); }
  bool binary(nlohmann::json::binary_t&) { return Other("binary data"); }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (budget_.exceeded) {
      result.error = "object " + std::to_string(number_ + (depth_ > kInList ? 0 : 1)) + " takes more than " + RowBound();
      return false;
    }
    // A syntax error, or a number too large for any type.
    std::string what = error.what();
    // The library's own tag in front of the message says nothing to a sysop.
    if (std::size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
    result.error = "not JSON: " + what;
    return false;
  }

 private:
  // Depth 0 is outside everything, 1 inside the list's array, 2 inside a row.
  static constexpr int kInList = 1;
  static constexpr int kInRow = 2;

  bool NotAList() {
    result.error = "not a JSON array of objects";
    return false;
  }
  // A row of the list ends: it goes to the sink, and the next one's bytes
  // count afresh.
  void EndRow() {
    ++result.rows;
    row_.unit = result.unit;
    sink_(row_);
    row_ = ImportRow{};
    budget_.used = 0;
  }
  // A plain value: a column's text in a row; in the list, a row that is no object.
  bool Text(std::string value) {
    if (depth_ == 0) return NotAList();
    if (depth_ == kInList) {
      row_.number = ++number_;
      row_.problem = "is not an object";
      EndRow();
    } else if (depth_ == kInRow && row_.problem.empty()) {
      row_.values.emplace_back(FoldedKey(key_), std::move(value));
    }
    return true;
  }
  // A value no column takes.
  bool Other(std::string_view what) {
    if (depth_ != kInRow) return Text("");
    if (row_.problem.empty()) row_.problem = "holds " + std::string(what) + " as '" + key_ + "'";
    return true;
  }
  bool Open(bool object) {
    if (depth_ == 0 && object) return NotAList();
    if (depth_ >= kMaxJsonDepth) {
      result.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels in object " +
                     std::to_string(number_);
      return false;
    }
    if (depth_ == kInList) {
      row_.number = ++number_;
      if (!object) row_.problem = "is not an object";
    } else if (depth_ == kInRow && row_.problem.empty()) {
      row_.problem = "holds an array or an object as '" + key_ + "'";
    }
    if (depth_ == 0) budget_.used = 0;
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    if (depth_ == kInList) EndRow();
    return true;
  }

  const RowSink& sink_;
  RowBudget& budget_;
  int depth_ = 0;
  int number_ = 0;  // the objects begun so far
  std::string key_;
  ImportRow row_;
};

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

ImportReading ReadCsvRows(std::istream& in, const RowSink& sink) {
  CsvReading reading;
  reading.sink = &sink;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    reading.result.error = "out of memory";
    return reading.result;
  }
  csv_set_space_func(&parser, NoBlanks);
  // The reading loop: a block of the input at a time through the parser,
  // whose callbacks hand each record on as it ends.
  std::vector<char> block(64 * 1024);
  bool first = true;
  bool parsed = true;
  while (parsed && reading.result.error.empty()) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    std::string_view text(block.data(), static_cast<std::size_t>(in.gcount()));
    if (text.empty()) break;
    if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    first = false;
    parsed = csv_parse(&parser, text.data(), text.size(), CsvField, CsvRecordEnd, &reading) == text.size();
    if (reading.record_bytes > kMaxRowBytes || parser.entry_pos > kMaxRowBytes)
      reading.result.error = "row " + std::to_string(reading.record + 1) + " takes more than " + RowBound();
  }
  if (reading.result.error.empty() && (!parsed || csv_fini(&parser, CsvField, CsvRecordEnd, &reading) != 0)) {
    reading.result.error = "not CSV at row " + std::to_string(reading.record + 1) + ": " +
                           csv_strerror(csv_error(&parser)) + " (a quote out of place?)";
  }
  csv_free(&parser);
  if (reading.result.error.empty() && reading.record == 0) reading.result.error = "no heading row";
  return reading.result;
}

ImportReading ReadJsonRows(std::istream& in, const RowSink& sink) {
  // A byte order mark is no JSON, but editors write one.
  for (char mark : kByteOrderMark) {
    if (in.peek() != static_cast<unsigned char>(mark)) break;
    in.get();
  }
  RowBudget budget;
  JsonRowReader reader(sink, budget);
  nlohmann::json::sax_parse(BoundedInput(in, &budget), BoundedInput(), &reader);
  return reader.result;
}

std::optional<ImportReading> ReadRows(std::string_view format, std::istream& in, const RowSink& sink) {
  if (format == "csv") return ReadCsvRows(in, sink);
  if (format == "json") return ReadJsonRows(in, sink);
  const ExchangeFormat* exchange = FindExchangeFormat(format);
  if (exchange == nullptr) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ExchangeReading read = exchange->read(text);
  ImportReading reading{read.unit, 0, std::move(read.error)};
  for (ExchangeRow& exchanged : read.rows) {
    ImportRow row;
    row.number = exchanged.number;
    row.unit = read.unit;
    row.problem = std::move(exchanged.problem);
    if (row.problem.empty()) row.object = std::move(exchanged.object);
    ++reading.rows;
    sink(row);
  }
  return reading;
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
  // The tail's values first: a board with an internet address needs no
  // number, speed, software, location or sysop, and its number may be
  // written as other lists write it.
  EntryObject checked = EntryObject::object();
  bool internet = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const InternetField* field = columns[i].internet;
    if (field == nullptr || texts[i].empty()) continue;
    if (std::string problem = field->store(checked, field->protocol, texts[i]); !problem.empty())
      made.problems.push_back(std::string(field->label) + ": " + problem);
    internet = internet || !field->protocol.empty();
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ListColumn& column = columns[i];
    if (column.internet != nullptr) continue;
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
    if (internet && column.field != EntryField::Name && cp437->empty()) continue;
    std::string problem = CheckEntryField(*column.field, *cp437);
    const bool free_number = internet && column.field == EntryField::PhoneNum && !StoredPhone(*cp437);
    if (free_number) {
      if (cp437->find_first_of(RefusedFieldCharacters()) != std::string::npos)
        problem = std::string(label) + " cannot hold a double quote or a control character";
      else if (cp437->size() > RuleOf(EntryField::PhoneNum).width)
        problem = std::string(label) + " takes at most " + std::to_string(RuleOf(EntryField::PhoneNum).width) +
                  " characters";
      else
        problem.clear();
    }
    if (!problem.empty()) {
      made.problems.push_back(problem);
      continue;
    }
    if (column.field == EntryField::PhoneNum && !free_number)
      made.entry.PhoneNum = *StoredPhone(*cp437);
    else
      SetFieldValue(made.entry, *column.field, *cp437);
  }
  if (!made.problems.empty() || checked.empty()) return made;
  // The checked values go into the whole entry, and from there to its tail.
  EntryObject whole = EntryAsObject(made.entry);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (const InternetField* field = columns[i].internet; field != nullptr && !texts[i].empty())
      field->store(whole, field->protocol, texts[i]);
  made.entry = EntryFromObject(whole);
  made.problems = EntryProblems(made.entry);
  return made;
}

}  // namespace tools_list
}  // namespace vantrell
