/*
 * Converts between a JSON array and exchange rows, keeping each object whole and leaving checks of
 * its fields to others.
 */
#include "exchange/sbl_json.h"

#include "exchange/json_input.h"

namespace vantrell {
inline namespace exchange {

ExchangeReading ReadSblJson(std::string_view text) {
  ExchangeReading reading{"entry", {}, {}};
  EntryObject list;
  // The array around the entries takes one level itself, hence the extra one.
  reading.error = ParseJsonInput(text, kMaxJsonNesting + 1, list);
  if (!reading.error.empty()) return reading;
  if (!list.is_array()) {
    reading.error = "not a JSON array of list entries";
    return reading;
  }
  int number = 0;
  for (EntryObject& item : list) {
    ExchangeRow row;
    row.number = ++number;
    if (item.is_object())
      row.object = std::move(item);
    else
      row.problem = "is not an object";
    reading.rows.push_back(std::move(row));
  }
  return reading;
}

std::string WriteSblJson(const std::vector<EntryObject>& entries, const ExchangeWriting&) {
  EntryObject list = EntryObject::array();
  for (const EntryObject& entry : entries) list.push_back(entry);
  // With replace, bytes that are not UTF-8 become replacement characters; the default handler
  // would throw.
  return list.dump(4, ' ', false, EntryObject::error_handler_t::replace) + "\n";
}

}  // namespace exchange
}  // namespace vantrell
