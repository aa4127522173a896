#include "exchange/entry_import.h"

#include "app/entry_rules.h"

namespace vantrell {
inline namespace exchange {

ImportedEntry EntryForImport(const EntryObject& object) {
  EntryObject shaped = object;
  // The first modem line is the number field: stored as the form stores it.
  if (auto services = shaped.find("service"); services != shaped.end() && services->is_array()) {
    for (EntryObject& service : *services) {
      std::string protocol = TextAt(service, "protocol");
      for (char& c : protocol)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (!service.is_object() || protocol != "modem") continue;
      if (auto stored = StoredPhone(TextAt(service, "address"))) service["address"] = std::string(stored->view());
      break;
    }
  }
  ImportedEntry made{EntryFromObject(shaped), {}};
  made.problems = EntryProblems(made.entry);
  return made;
}

}  // namespace exchange
}  // namespace vantrell
