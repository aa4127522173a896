#include "app/add_bbs.h"

#include "app/announcement.h"
#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "app/form_input.h"
#include "app/list_screens.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "session/debug_log.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

constexpr char kVerticalBar = static_cast<char>(0xB3);
constexpr int kLabelColumn = 5;
constexpr int kFrameColumn = 18;

// A one-line field of the form: label, frame and input on one row; the
// answer is asked again until the field's rule takes it.
struct FormField {
  int row;
  std::string_view label;
  int length;
  EntryField field;
};
constexpr FormField kNameField = {5, "Name of BBS: ", 20, EntryField::Name};
constexpr FormField kSpeedField = {6, "Modem Speed: ", 5, EntryField::Speed};
constexpr FormField kLaterFields[] = {
    {8, "Software:    ", 15, EntryField::Software},
    {9, "Location:    ", 17, EntryField::Location},
    {10, "Sysop:       ", 17, EntryField::Sysop},
};
constexpr int kPhoneRow = 7;
constexpr std::string_view kPhoneLabel = "BBS Number:  ";
constexpr int kPhoneLength = 13;

// The description lines: the heading, then a framed line of 60 on each row
// under it.
constexpr int kDescriptionLength = 60;
constexpr int kDescriptionHeadingRow = 12;
constexpr std::string_view kDescriptionHeading = "Enter two lines of description";
constexpr BoundedText<kDescriptionLength> BbsEntry::*kDescriptionLines[] = {&BbsEntry::Description1,
                                                                            &BbsEntry::Description2};

// The attribute row: label column, label, and the attribute it sets.
struct AttributeChoice {
  int column;
  std::string_view label;
  bool BbsEntry::*attribute;
};
constexpr AttributeChoice kAttributeChoices[] = {
    {5, "Pay ", &BbsEntry::Pay},
    {15, "CD-ROM ", &BbsEntry::CdRom},
    {28, "Message Networks ", &BbsEntry::MessageNetworks},
};
constexpr int kAttributeRow = 16;

constexpr std::string_view kConfirmQuestion = "Have you entered everything correctly (Y/n) ";
constexpr std::string_view kPostQuestion = "Is it OK to post BBS into message base? (Y/n) ";

// Label in bright white and the frame in light grey at the field's row.
void DrawLabelAndFrame(int row, std::string_view label, int length) {
  DoorGotoXY(row, kLabelColumn);
  DoorWrite(0, 15, 0, label);
  DoorGotoXY(row, kFrameColumn);
  DoorWrite(0, 7, 0, FieldFrame(length));
}

// Label, frame and input, again until the answer is accepted.
void AskField(const FormField& field, BbsEntry& entry) {
  Text answer;
  do {
    DrawLabelAndFrame(field.row, field.label, field.length);
    SelectInputAt(field.row, kFrameColumn + 1);
    ReadFormField(answer, static_cast<std::uint16_t>(field.length));
    SetFieldValue(entry, field.field, answer);
  } while (!CheckEntryField(field.field, answer).empty());
}

// Label, frame and the number; PhoneField returns only once all ten digits
// are typed, so it is never asked again.
void AskPhone(BbsEntry& entry) {
  DrawLabelAndFrame(kPhoneRow, kPhoneLabel, kPhoneLength);
  SelectInputAt(kPhoneRow, kFrameColumn + 1);
  entry.PhoneNum = PhoneField();
  // The field's closing blank has covered the frame's right bar.
  DoorGotoXY(kPhoneRow, kFrameColumn + kPhoneLength + 1);
  DoorWrite(0, 7, 0, std::string_view(&kVerticalBar, 1));
}

// The heading and the two description lines, each read once.
void AskDescriptions(BbsEntry& entry) {
  DoorGotoXY(kDescriptionHeadingRow, kLabelColumn);
  DoorWriteLn(0, 15, 0, kDescriptionHeading);
  int row = kDescriptionHeadingRow;
  for (BoundedText<kDescriptionLength> BbsEntry::*line : kDescriptionLines) {
    ++row;
    DoorGotoXY(row, kLabelColumn);
    DoorWriteLn(0, 7, 0, FieldFrame(kDescriptionLength));
    SelectInputAt(row, kLabelColumn + 1);
    ReadFormField(entry.*line, kDescriptionLength);
  }
}

// Keys, upper-cased, until one of the wanted ones; it is not echoed.
char KeyAmong(std::string_view wanted) {
  for (;;) {
    char key = UpperChar(DoorGetKey());
    if (wanted.find(key) != std::string_view::npos) return key;
  }
}

// Y or N for each attribute, asked in its place on the attribute row.
void AskAttributes(BbsEntry& entry) {
  for (const AttributeChoice& choice : kAttributeChoices) {
    DoorGotoXY(kAttributeRow, choice.column);
    DoorWrite(0, 15, 0, choice.label);
    DoorWrite(0, 7, 0, "[");
    DoorWrite(0, 10, 0, "Y");
    DoorWrite(0, 15, 0, "-");
    DoorWrite(0, 12, 0, "N");
    DoorWrite(0, 7, 0, "]");
    entry.*choice.attribute = KeyAmong("YN") == 'Y';
  }
}

// The menu's prompt area says the list has no room left.
void ShowListFull() {
  BlankMenuPromptArea();
  ShowMenuNotice("Sorry, the BBS list", "is full.");
}

}  // namespace

void AddBbs() {
  if (!BbsList.AddSlot()) {
    ShowListFull();
    return;
  }
  BbsEntry& entry = BbsList.Entry(BbsList.Count());
  DoorClearScreen();
  ShowTitle();
  AskField(kNameField, entry);
  AskField(kSpeedField, entry);
  AskPhone(entry);
  for (const FormField& field : kLaterFields) AskField(field, entry);
  AskDescriptions(entry);
  AskAttributes(entry);

  DoorGotoXY(18, kLabelColumn);
  DoorWrite(0, 15, 0, kConfirmQuestion);
  const char answer = KeyAmong(std::string_view("\rNY", 3));
  if (answer == 'N') {
    BbsList.DropLast();
    return;
  }
  bool announce = false;
  if (answer == 'Y') {
    DoorGotoXY(19, kLabelColumn);
    if (BoardNumber != 0) {
      DoorWrite(0, 15, 0, kPostQuestion);
      announce = KeyAmong(std::string_view("\rNY", 3)) != 'N';
    }
  }
  // Saved first: a board is never announced that the list does not hold.
  // The saved entry is then the last slot, where the announcement reads it.
  const Text name(entry.Name.view());
  if (!SaveBbsList()) {
    // Another node filled the list since this one loaded it.
    ErrorLog("Board \"" + name + (announce ? "\" neither saved nor announced" : "\" not saved") +
             ": the list is full");
    return;
  }
  if (announce) PostAnnouncement();
}

}  // namespace app
}  // namespace vantrell
