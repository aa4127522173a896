// The tbg-xml reader of the exchange formats on any bytes.
#include "fuzz/exchange_check.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckExchangeReader("tbg-xml", FuzzInput(data, size));
  return 0;
}
