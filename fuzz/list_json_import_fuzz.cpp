// The list tool's JSON importer on any bytes: every object refused with a
// reason or made into an entry the list holds whole.
#include "fuzz/fuzz_support.h"
#include "fuzz/list_import_check.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckImportedRows(ReadJsonRows, AsText(FuzzInput(data, size)));
  return 0;
}
