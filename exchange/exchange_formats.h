// The lists other BBS software reads and writes, as one table: each format's
// name on the command line, its reader (the input's entries in the shared
// list schema, or why a part of it could not be read) and its writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/entry_tail.h"

namespace vantrell {
inline namespace exchange {

// One entry read from another program's list.
struct ExchangeRow {
  int number = 0;  // which row, section or element of the input, from 1
  EntryObject object = EntryObject::object();  // the entry in the shared schema
  std::string problem;  // set when this part of the input gave no entry
};

// What a reader made of the whole input.
struct ExchangeReading {
  std::string_view unit;  // what a row is called in messages: "row", "entry", ...
  std::vector<ExchangeRow> rows;
  std::string error;  // set when the input as a whole is unreadable (no rows then)
};

// What a writer is told beside the entries.
struct ExchangeWriting {
  std::string title;  // the list's name, for formats with a heading comment
};

struct ExchangeFormat {
  std::string_view name;     // as --format takes it
  std::string_view summary;  // one line for the help
  ExchangeReading (*read)(std::string_view text);
  std::string (*write)(const std::vector<EntryObject>& entries, const ExchangeWriting& writing);
};

// Every exchange format, in the order the help lists them.
const std::vector<ExchangeFormat>& ExchangeFormats();
// The format of that name; nullptr when there is none.
const ExchangeFormat* FindExchangeFormat(std::string_view name);
// The names, comma-separated, for a message: "syncterm, tbg-csv, ...".
std::string ExchangeFormatNames();

}  // namespace exchange
}  // namespace vantrell
