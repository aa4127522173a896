#include "exchange/exchange_formats.h"

#include "exchange/sbl_json.h"

namespace vantrell {
inline namespace exchange {

const std::vector<ExchangeFormat>& ExchangeFormats() {
  static const std::vector<ExchangeFormat> formats = {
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
