// VANTRELL.INI: any file gives settings whose address, when set, is a
// network address, and a problem for each line it did not take.
#include <cstdlib>

#include "app/list_settings.h"
#include "fuzz/fuzz_support.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents = AsText(FuzzInput(data, size));
  ListSettings settings = ParseListSettings(contents);
  if (!settings.system_address.empty() && !IsNetworkAddress(settings.system_address)) std::abort();
  if (settings.problems.size() > contents.size() + 1) std::abort();
  return 0;
}
