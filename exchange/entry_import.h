// An entry from another program's list made into one of the door's list,
// checked as the door's entry form checks what a caller types.
#pragma once

#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"

namespace vantrell {
inline namespace exchange {

struct ImportedEntry {
  BbsEntry entry;  // the nine fields and the tail that keeps the rest
  std::vector<std::string> problems;  // why it is refused; empty when taken
};

// The entry for an object of the shared schema: the fields take the start
// of each value and the tail the whole (EntryFromObject), a number of ten
// digits is stored as 123-456-7890, and the entry is judged by the form's
// rules (EntryProblems): the nine fields, and every service's address.
ImportedEntry EntryForImport(const EntryObject& object);

}  // namespace exchange
}  // namespace vantrell
