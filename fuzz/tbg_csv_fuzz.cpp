// The tbg-csv reader of the exchange formats on any bytes.
#include "fuzz/exchange_check.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckExchangeReader("tbg-csv", FuzzInput(data, size));
  return 0;
}
