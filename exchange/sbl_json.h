// Synchronet's list as a file: one JSON array of its list entries, written
// as that list keeps it (four blanks per level, UTF-8).
#pragma once

#include "exchange/exchange_formats.h"

namespace vantrell {
inline namespace exchange {

// Each element of the array an entry; an element that is not an object is
// a row with a problem. Nesting deeper than an entry's tail may hold, or a
// text that is not a JSON array, makes the input unreadable.
ExchangeReading ReadSblJson(std::string_view text);
// The entries as the array, every key of each object kept.
std::string WriteSblJson(const std::vector<EntryObject>& entries, const ExchangeWriting& writing);

}  // namespace exchange
}  // namespace vantrell
