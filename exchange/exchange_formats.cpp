/*
 * Holds the table that ties each format's name to its reader and writer. The lookup and the list
 * of names both walk this table, so a new row is enough to make a format known to them.
 */
#include "exchange/exchange_formats.h"

#include "exchange/sbl_json.h"
#include "exchange/syncterm_list.h"
#include "exchange/tbg_csv.h"
#include "exchange/tbg_xml.h"

namespace vantrell {
inline namespace exchange {

const std::vector<ExchangeFormat>& ExchangeFormats() {
  // Built once on the first call and kept until the program ends, so the pointers
  // FindExchangeFormat returns stay valid.
  static const std::vector<ExchangeFormat> formats = {
      {"syncterm", "SyncTERM's dialing directory, syncterm.lst", ReadSynctermList, WriteSynctermList},
      {"tbg-csv", "the Telnet BBS Guide's bbslist.csv", ReadTbgCsv, WriteTbgCsv},
      {"tbg-xml", "the Telnet BBS Guide's dialdirectory.xml", ReadTbgXml, WriteTbgXml},
      {"sbl-json", "Synchronet's list: a JSON array of its entries", ReadSblJson, WriteSblJson},
  };
  return formats;
}

const ExchangeFormat* FindExchangeFormat(std::string_view name) {
  for (const ExchangeFormat& format : ExchangeFormats())
    if (format.name == name) return &format;
  return nullptr;
}

std::string ExchangeFormatNames() {
  std::string names;
  for (const ExchangeFormat& format : ExchangeFormats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

}  // namespace exchange
}  // namespace vantrell
