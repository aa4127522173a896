// The Telnet BBS Guide's dialdirectory.xml, the phonebook of the EtherTerm
// layout: a BBS element per board and service.
#pragma once

#include "exchange/exchange_formats.h"

namespace vantrell {
inline namespace exchange {

// Every BBS element (name, ip, port, protocol), read with expat once each
// bare & that the Guide's files hold is taken as the character; an element
// named as the writer names a board's later service joins that board. A
// document type, or anything else that is not XML, makes the file
// unreadable.
ExchangeReading ReadTbgXml(std::string_view text);
// The phonebook with an element per telnet and SSH service, every
// attribute written and escaped: the first under the board's name, the
// others under the name and their protocol in parentheses.
std::string WriteTbgXml(const std::vector<EntryObject>& entries, const ExchangeWriting& writing);

}  // namespace exchange
}  // namespace vantrell
