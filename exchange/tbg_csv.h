// The Telnet BBS Guide's bbslist.csv: a heading with a blank after each
// comma, a row per board, LF line ends, UTF-8.
#pragma once

#include "exchange/exchange_formats.h"

namespace vantrell {
inline namespace exchange {

// Rows by the heading's names (blanks trimmed, case ignored), every value
// trimmed, rows of blanks only passed over; a board's telnet address with
// its port and SSH port, its dial-up line, web site and the rest.
ExchangeReading ReadTbgCsv(std::string_view text);
// The Guide's heading and a row per board: location and software quoted
// as the Guide quotes them, any other value only when it must be.
std::string WriteTbgCsv(const std::vector<EntryObject>& entries, const ExchangeWriting& writing);

}  // namespace exchange
}  // namespace vantrell
