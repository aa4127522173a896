// SyncTERM's dialing directory, syncterm.lst: an INI file with a section
// per board and service (ConnectionType, Address, Port, Comment), in code
// page 437 as SyncTERM shows it.
#pragma once

#include "exchange/exchange_formats.h"

namespace vantrell {
inline namespace exchange {

// The sections as SyncTERM reads them (the first of two equal names, keys
// without regard to case, the first of a key), each board's later services
// joined to it again where their names are the ones the writer gives. The
// text is read as UTF-8 when it is that, else as code page 437.
ExchangeReading ReadSynctermList(std::string_view text);
// A heading comment, then per board its telnet, ssh, rlogin and modem
// services, ssh first, then telnet, rlogin and modem: the first under the
// board's name with the description as its comment, the others under the
// name and protocol in 30 characters.
std::string WriteSynctermList(const std::vector<EntryObject>& entries, const ExchangeWriting& writing);

}  // namespace exchange
}  // namespace vantrell
