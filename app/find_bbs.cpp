#include "app/find_bbs.h"

#include "app/bbs_list.h"
#include "app/form_input.h"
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

// Every field of one entry over the title screen, then one key.
void ShowDetail(const BbsEntry& entry) {
  DoorClearScreen();
  ShowFile("vantrell.ans", ".");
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
