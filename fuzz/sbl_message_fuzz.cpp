// An SBL message's body from any system: the decoder ends, and what it
// gives, encoded again, decodes to the same entry; the first byte chooses
// the subject's length out of the rest.
#include <cstdlib>
#include <string>

#include "exchange/sbl_message.h"
#include "fuzz/fuzz_support.h"

using namespace vantrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FlagsAndRest input = SplitFlags(FuzzInput(data, size));
  const std::string_view rest = AsText(input.rest);
  const std::size_t cut = std::min<std::size_t>(input.flags % 40, rest.size());
  const std::string subject(rest.substr(0, cut));
  const EntryObject entry = DecodeSblEntry(rest.substr(cut), subject);
  if (!entry.is_object() || entry.contains("entry") || entry.contains("imported")) std::abort();
  (void)SblEntryProblem(entry);
  const std::string name = TextAt(entry, "name");
  if (name.find_first_of("\r\n") != std::string::npos) return 0;
  // The JSON block carries the whole entry across.
  const std::string again = EncodeSblEntry(entry, "--- fuzz", "\r");
  constexpr auto kReplace = EntryObject::error_handler_t::replace;
  if (DecodeSblEntry(again, name).dump(-1, ' ', false, kReplace) != entry.dump(-1, ' ', false, kReplace)) {
    if (entry.contains("name") && TextAt(entry, "name") == name) std::abort();
  }
  return 0;
}
