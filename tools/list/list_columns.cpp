/*
 * Builds the one table of columns on the first call: the list's own fields and attributes, then a
 * column for each row of InternetFields. Each column sets just one of field, attribute and
 * internet, and EntryFromRow relies on that, using attribute when the other two are unset.
 */
#include "tools/list/list_columns.h"

namespace vantrell {
inline namespace tools_list {

const std::vector<ListColumn>& ListColumns() {
  // The columns keep pointers into the vector InternetFields returns, which stay valid because it
  // is static and never changed.
  static const std::vector<ListColumn> columns = [] {
    std::vector<ListColumn> all = {
        {"name", "Name", EntryField::Name, nullptr, false},
        {"number", "Number", EntryField::PhoneNum, nullptr, false},
        {"speed", "Speed", EntryField::Speed, nullptr, true},
        {"software", "Software", EntryField::Software, nullptr, false},
        {"location", "Location", EntryField::Location, nullptr, false},
        {"sysop", "Sysop", EntryField::Sysop, nullptr, false},
        {"pay", "Pay", std::nullopt, &BbsEntry::Pay, false},
        {"cdrom", "CD-ROM", std::nullopt, &BbsEntry::CdRom, false},
        {"networks", "Networks", std::nullopt, &BbsEntry::MessageNetworks, false},
        {"description1", "Description", EntryField::Description1, nullptr, false},
        {"description2", "", EntryField::Description2, nullptr, false},
    };
    // The tail's values after the nine fields, so a file of old columns
    // still reads.
    for (const InternetField& field : InternetFields())
      all.push_back({field.key, field.label, std::nullopt, nullptr, field.key == "nodes", &field});
    return all;
  }();
  return columns;
}

}  // namespace tools_list
}  // namespace vantrell
