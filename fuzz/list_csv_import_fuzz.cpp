// The list tool's CSV importer on any bytes: every row refused with a
// reason or made into an entry the list holds whole.
#include "fuzz/fuzz_support.h"
#include "fuzz/list_import_check.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckImportedRows(ReadCsvRows, AsText(FuzzInput(data, size)));
  return 0;
}
