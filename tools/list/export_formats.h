// The list written for other programs and for the web: CSV (RFC 4180),
// JSON and one self-contained HTML page, all UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"

namespace vantrell {
inline namespace tools_list {

// A heading row of the column keys, then one row per entry; every field
// quoted, CR LF after each row.
std::string ListAsCsv(const std::vector<BbsEntry>& entries);
// An array of objects, one per entry, keyed by the column keys; the
// attributes are true or false.
std::string ListAsJson(const std::vector<BbsEntry>& entries);
// One page with one table of the list; every text on it is escaped, and
// its headings sort the table by their column in the browser, also from
// the address (list.html#sort=speed, #sort=-speed for descending).
std::string ListAsHtml(const std::vector<BbsEntry>& entries, std::string_view title);

// Text made safe between tags and inside quoted attribute values.
std::string HtmlEscaped(std::string_view text);

}  // namespace tools_list
}  // namespace vantrell
