// The columns of the list as other programs see it: CSV headings, JSON keys
// and the HTML page's headings, one table for export and import alike.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "tools/list/internet_fields.h"

namespace vantrell {
inline namespace tools_list {

struct ListColumn {
  std::string_view key;    // the CSV heading and the JSON key
  std::string_view title;  // the heading on the HTML page
  std::optional<EntryField> field;  // a text column
  bool BbsEntry::*attribute;        // else one of the three attributes
  bool numeric;                     // sorted as a number on the page
  const InternetField* internet = nullptr;  // else a value of the entry's tail
};

// Every column: the list file's in its order, then the tail's.
const std::vector<ListColumn>& ListColumns();

}  // namespace tools_list
}  // namespace vantrell
