#include "app/add_bbs.h"

#include "app/announcement.h"
#include "app/bbs_list.h"
#include <string>

#include "app/entry_rules.h"
#include "app/entry_view.h"
#include "app/form_input.h"
#include "app/list_screens.h"
#include "app/list_settings.h"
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

// With the internet setting the form asks for the telnet address under the
// name, then the number, and the speed only for a board with a number; the
// rest moves one row down, into the row the form left free.
constexpr FormField kInternetNameField = {5, "Name of BBS: ", 20, EntryField::Name};
constexpr int kAddressRow = 6;
constexpr std::string_view kAddressLabel = "Telnet:      ";
// The frame then ends in column 79.
constexpr int kAddressLength = 60;
constexpr int kInternetPhoneRow = 7;
constexpr FormField kInternetSpeedField = {8, "Modem Speed: ", 5, EntryField::Speed};
constexpr FormField kInternetLaterFields[] = {
    {9, "Software:    ", 15, EntryField::Software},
    {10, "Location:    ", 17, EntryField::Location},
    {11, "Sysop:       ", 17, EntryField::Sysop},
};
// The row under the form that says what a field takes, or why an answer
// was refused, from the label column to column 79.
constexpr int kNoticeRow = 20;
constexpr int kNoticeWidth = 75;
constexpr std::uint8_t kHintForeground = 7;
constexpr std::uint8_t kRefusalForeground = 12;
constexpr std::string_view kAddressHint = "As bbs.example.org or bbs.example.org:2323; Enter if it has none";
constexpr std::string_view kOptionalPhoneHint = "Ten digits, or Enter if it has no number";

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

// The notice row: a hint or a refusal, or blank.
void ShowNotice(std::string_view text, std::uint8_t foreground) {
  DoorGotoXY(kNoticeRow, kLabelColumn);
  DoorWrite(0, foreground, 0, PadRight(text.substr(0, kNoticeWidth), kNoticeWidth));
}

// Label, frame and input, again until the answer is accepted; with the
// internet setting a refused answer's reason shows on the notice row.
void AskField(const FormField& field, BbsEntry& entry) {
  Text answer;
  bool refused = false;
  for (;;) {
    DrawLabelAndFrame(field.row, field.label, field.length);
    SelectInputAt(field.row, kFrameColumn + 1);
    ReadFormField(answer, static_cast<std::uint16_t>(field.length));
    SetFieldValue(entry, field.field, answer);
    const std::string refusal = CheckEntryField(field.field, answer);
    if (refusal.empty()) {
      if (refused) ShowNotice("", kHintForeground);
      return;
    }
    if (DoorListSettings.internet) {
      ShowNotice(refusal, kRefusalForeground);
      refused = true;
    }
  }
}

// Label, frame and the number; PhoneField returns only once all ten digits
// are typed (or, when optional, at Enter on none), so it is never asked
// again. False when it was left empty.
bool AskPhone(BbsEntry& entry, int row, bool optional = false) {
  DrawLabelAndFrame(row, kPhoneLabel, kPhoneLength);
  SelectInputAt(row, kFrameColumn + 1);
  entry.PhoneNum = PhoneField(optional);
  if (entry.PhoneNum.empty()) {
    DrawLabelAndFrame(row, kPhoneLabel, kPhoneLength);
    return false;
  }
  // The field's closing blank has covered the frame's right bar.
  DoorGotoXY(row, kFrameColumn + kPhoneLength + 1);
  DoorWrite(0, 7, 0, std::string_view(&kVerticalBar, 1));
  return true;
}

// The telnet address, asked again until it is empty or taken; the host
// and port it gives (an empty host for none).
void AskAddress(std::string* host, int* port) {
  Text answer;
  ShowNotice(kAddressHint, kHintForeground);
  for (;;) {
    DrawLabelAndFrame(kAddressRow, kAddressLabel, kAddressLength);
    SelectInputAt(kAddressRow, kFrameColumn + 1);
    ReadFormField(answer, kAddressLength);
    if (answer.empty()) {
      host->clear();
      break;
    }
    const std::string refusal = CheckInternetAddress(answer.view(), host, port);
    if (refusal.empty()) break;
    ShowNotice(refusal, kRefusalForeground);
  }
  ShowNotice("", kHintForeground);
}

// The form's fields from the name to the sysop with the internet setting:
// a board needs a telnet address or a number, and has a speed only with a
// number. The host and port typed (an empty host for none).
void AskInternetFields(BbsEntry& entry, std::string* host, int* port) {
  AskField(kInternetNameField, entry);
  AskAddress(host, port);
  const bool optional = !host->empty();
  if (optional) ShowNotice(kOptionalPhoneHint, kHintForeground);
  const bool number = AskPhone(entry, kInternetPhoneRow, optional);
  if (optional) ShowNotice("", kHintForeground);
  if (number) AskField(kInternetSpeedField, entry);
  for (const FormField& field : kInternetLaterFields) AskField(field, entry);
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

// The menu's prompt area says the list cannot be saved this time.
void ShowListClosed() {
  BlankMenuPromptArea();
  ShowMenuNotice("The BBS list takes", "no new boards now.");
}

}  // namespace

void AddBbs() {
  // Asked before the form, so no caller types a board that is then lost.
  if (!BbsList.TakesNewEntries()) {
    ShowListClosed();
    return;
  }
  if (!BbsList.AddSlot()) {
    ShowListFull();
    return;
  }
  BbsEntry& entry = BbsList.Entry(BbsList.Count());
  DoorClearScreen();
  ShowTitle();
  std::string host;
  int port = 0;
  if (DoorListSettings.internet) {
    AskInternetFields(entry, &host, &port);
  } else {
    AskField(kNameField, entry);
    AskField(kSpeedField, entry);
    AskPhone(entry, kPhoneRow);
    for (const FormField& field : kLaterFields) AskField(field, entry);
  }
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
  if (DoorListSettings.internet)
    RecordNewBoard(entry, host, port, Session.UserName.view(), DoorListSettings.system_address);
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
