#include "app/find_bbs.h"

#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_view.h"
#include "app/form_input.h"
#include "app/list_settings.h"
#include "console/display_file.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

// A labelled value of the detail screen; rows after the first of a column
// follow from the line end after each value.
struct DetailText {
  std::string_view label;
  std::string_view (*value)(const BbsEntry&);
};
constexpr DetailText kLeftColumn[] = {
    {"Name of BBS: ", [](const BbsEntry& e) { return e.Name.view(); }},
    {"BBS Number:  ", [](const BbsEntry& e) { return e.PhoneNum.view(); }},
    {"Modem Speed: ", [](const BbsEntry& e) { return e.Speed.view(); }},
    {"Software:    ", [](const BbsEntry& e) { return e.Software.view(); }},
    {"Location:    ", [](const BbsEntry& e) { return e.Location.view(); }},
};

struct DetailAttribute {
  int row;
  std::string_view label;
  bool BbsEntry::*attribute;
};
constexpr DetailAttribute kAttributes[] = {
    {15, "Pay: ", &BbsEntry::Pay},
    {16, "CD-ROM: ", &BbsEntry::CdRom},
    {17, "Message Networks: ", &BbsEntry::MessageNetworks},
};

constexpr int kRightColumn = 41;

// "[YES]" in light green or "[NO]" in light red, with line end.
void ShowAttribute(bool value) {
  DoorWrite(0, 15, 0, "[");
  if (value)
    DoorWrite(0, 10, 0, "YES");
  else
    DoorWrite(0, 12, 0, "NO");
  DoorWriteLn(0, 15, 0, "]");
}

// The detail with the internet setting: two columns of fields, the
// attributes on one row, then web site, services and description in the
// rows under them, as many as rows 16 to 21 hold.
struct PlacedText {
  int row;
  int column;
  std::string_view label;
  std::string_view (*value)(const BbsEntry&);
};
constexpr PlacedText kInternetFields[] = {
    {13, 1, "Name of BBS: ", [](const BbsEntry& e) { return e.Name.view(); }},
    {13, 41, "Sysop:    ", [](const BbsEntry& e) { return e.Sysop.view(); }},
    {14, 1, "Software:    ", [](const BbsEntry& e) { return e.Software.view(); }},
    {14, 41, "Location: ", [](const BbsEntry& e) { return e.Location.view(); }},
};
struct PlacedAttribute {
  int column;
  std::string_view label;
  bool BbsEntry::*attribute;
};
constexpr int kInternetAttributeRow = 15;
constexpr PlacedAttribute kInternetAttributes[] = {
    {1, "Pay: ", &BbsEntry::Pay},
    {14, "CD-ROM: ", &BbsEntry::CdRom},
    {30, "Message Networks: ", &BbsEntry::MessageNetworks},
};
constexpr int kSinceColumn = 56;
constexpr std::string_view kSinceLabel = "Since: ";
constexpr int kFirstFreeRow = 16;
constexpr int kLastFreeRow = 21;
constexpr int kValueColumn = 14;
constexpr int kLastColumn = 79;
// A verifier's finding stands here; the address before it is cut short.
constexpr int kFindingColumn = 50;
constexpr std::string_view kWebLabel = "Web site:";
constexpr std::string_view kDescriptionLabel = "Description:";

// The label of each protocol's row; another protocol shows its own name.
struct ProtocolLabel {
  std::string_view protocol;
  std::string_view label;
};
constexpr ProtocolLabel kProtocolLabels[] = {
    {"telnet", "Telnet:"}, {"ssh", "SSH:"}, {"rlogin", "RLogin:"}, {"modem", "Number:"},
};

// A finding's colour: a board seen in light green, one silent in light red.
struct FindingColour {
  std::string_view begins;
  std::uint8_t foreground;
};
constexpr FindingColour kFindingColours[] = {{"Last seen", 10}, {"Not answering", 12}};

// One of the rows under the attributes.
struct FreeRow {
  std::string label;
  std::string value;
  std::string finding;
  std::uint8_t foreground = 15;
};

std::string LabelOf(std::string_view protocol) {
  for (const ProtocolLabel& known : kProtocolLabels)
    if (known.protocol == protocol) return std::string(known.label);
  return std::string(protocol.substr(0, kValueColumn - 3)) + ":";
}

// The rows under the attributes, in order, fitted to the rows there are:
// services that do not fit give way to one row that counts them.
std::vector<FreeRow> FreeRows(const BbsEntry& entry, const EntryObject& object) {
  const std::size_t wide = kLastColumn - kValueColumn + 1;
  std::vector<FreeRow> head;
  if (std::string web = ScreenText(TextAt(object, "web_site"), wide); !web.empty())
    head.push_back({std::string(kWebLabel), web, {}});
  std::vector<FreeRow> services;
  for (const ServiceLine& line : ServiceLines(object, wide)) {
    std::string address = line.address;
    if (!line.finding.empty()) address.resize(std::min<std::size_t>(address.size(), kFindingColumn - kValueColumn - 1));
    services.push_back({LabelOf(line.protocol), address, line.finding});
  }
  std::vector<FreeRow> description;
  if (!entry.Description1.empty() || !entry.Description2.empty())
    description.push_back({std::string(kDescriptionLabel), entry.Description1.str(), {}});
  if (!entry.Description2.empty()) description.push_back({{}, entry.Description2.str(), {}});

  const std::size_t rows = kLastFreeRow - kFirstFreeRow + 1;
  const std::size_t room = rows - head.size() - description.size();
  if (services.size() > room) {
    const std::size_t left_out = services.size() - (room - 1);
    services.resize(room - 1);
    services.push_back({{}, "and " + std::to_string(left_out) + " more", {}, 7});
  }
  head.insert(head.end(), services.begin(), services.end());
  head.insert(head.end(), description.begin(), description.end());
  return head;
}

// The foreground a finding is shown in.
std::uint8_t FindingForeground(std::string_view finding) {
  for (const FindingColour& colour : kFindingColours)
    if (finding.starts_with(colour.begins)) return colour.foreground;
  return 7;
}

// The detail's rows 13 to 21 with the internet setting.
void ShowInternetDetail(const BbsEntry& entry) {
  const EntryObject object = EntryAsObject(entry);
  for (const PlacedText& text : kInternetFields) {
    DoorGotoXY(text.row, text.column);
    DoorWrite(0, 7, 0, text.label);
    DoorWrite(0, 15, 0, text.value(entry));
  }
  for (const PlacedAttribute& a : kInternetAttributes) {
    DoorGotoXY(kInternetAttributeRow, a.column);
    DoorWrite(0, 7, 0, a.label);
    ShowAttribute(entry.*a.attribute);
  }
  if (std::string year = SinceYear(object); !year.empty()) {
    DoorGotoXY(kInternetAttributeRow, kSinceColumn);
    DoorWrite(0, 7, 0, kSinceLabel);
    DoorWrite(0, 15, 0, year);
  }
  int row = kFirstFreeRow;
  for (const FreeRow& free : FreeRows(entry, object)) {
    DoorGotoXY(row, 1);
    DoorWrite(0, 7, 0, free.label);
    DoorGotoXY(row, kValueColumn);
    DoorWrite(0, free.foreground, 0, free.value);
    if (!free.finding.empty()) {
      DoorGotoXY(row, kFindingColumn);
      DoorWrite(0, FindingForeground(free.finding), 0, free.finding);
    }
    ++row;
  }
}

// Every field of one entry over the title screen, then one key.
void ShowDetail(const BbsEntry& entry) {
  DoorClearScreen();
  ShowFile("vantrell.ans", ".");
  if (DoorListSettings.internet) {
    ShowInternetDetail(entry);
    DoorGotoXY(22, 1);
    DoorGetKey();
    return;
  }
  DoorGotoXY(13, 1);
  for (const DetailText& text : kLeftColumn) {
    DoorWrite(0, 7, 0, text.label);
    DoorWriteLn(0, 15, 0, text.value(entry));
  }
  DoorGotoXY(13, kRightColumn);
  DoorWrite(0, 7, 0, "Sysop: ");
  DoorWriteLn(0, 15, 0, entry.Sysop);
  for (const DetailAttribute& a : kAttributes) {
    DoorGotoXY(a.row, kRightColumn);
    DoorWrite(0, 7, 0, a.label);
    ShowAttribute(entry.*a.attribute);
  }
  DoorGotoXY(19, 1);
  DoorWriteLn(0, 7, 0, "Description of BBS");
  DoorWriteLn(0, 15, 0, entry.Description1);
  DoorWriteLn(0, 15, 0, entry.Description2);
  DoorGotoXY(22, 1);
  DoorGetKey();
}

}  // namespace

int FindBbsSlot(std::string_view name) {
  const Text wanted = UpperCase(name);
  for (int slot = 1; slot <= BbsList.Count(); ++slot)
    if (UpperCase(BbsList.Entry(slot).Name) == wanted) return slot;
  return 0;
}

void FindBbs() {
  BlankMenuPromptArea();
  ShowMenuPrompt("Name of BBS: ", 20);
  BoundedText<20> name;
  DoorReadLine(name, 20);
  int slot = FindBbsSlot(name);
  if (slot == 0) {
    ShowMenuNotice("Sorry, the BBS", "was not found.");
    return;
  }
  ShowDetail(BbsList.Entry(slot));
}

}  // namespace app
}  // namespace vantrell
