#include "app/search_bbses.h"

#include <span>
#include <string>

#include "app/bbs_list.h"
#include "app/entry_view.h"
#include "app/form_input.h"
#include "app/list_settings.h"
#include "app/list_screens.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "console/local_screen.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

constexpr char kEnter = 0x0D;
constexpr int kPromptColumn = 41;

// One field the caller can search by.
struct SearchField {
  char key;
  std::string_view prompt;
  int frame_length;
  bool phone;  // read with PhoneField rather than the line editor
  bool (*matches)(const BbsEntry&, std::string_view text);
};
// A field that matches when it begins with the text.
template <auto Member>
bool BeginsWith(const BbsEntry& entry, std::string_view text) {
  return FieldBeginsWith((entry.*Member).view(), text);
}
// Any of the entry's internet addresses, host or host:port.
bool AddressBeginsWith(const BbsEntry& entry, std::string_view text) {
  for (const std::string& address : InternetAddressTexts(entry))
    if (FieldBeginsWith(address, text)) return true;
  return false;
}
constexpr SearchField kSearchFields[] = {
    {'N', "Name of BBS: ", 20, false, BeginsWith<&BbsEntry::Name>},
    {'U', "Number of BBS: ", 13, true, BeginsWith<&BbsEntry::PhoneNum>},
    {'B', "BBS Software: ", 15, false, BeginsWith<&BbsEntry::Software>},
    {'S', "Modem Speed: ", 5, false, BeginsWith<&BbsEntry::Speed>},
};
// With the internet setting the address is searched too.
constexpr SearchField kInternetSearchFields[] = {
    {'N', "Name of BBS: ", 20, false, BeginsWith<&BbsEntry::Name>},
    {'A', "Address: ", 20, false, AddressBeginsWith},
    {'U', "Number of BBS: ", 13, true, BeginsWith<&BbsEntry::PhoneNum>},
    {'B', "BBS Software: ", 15, false, BeginsWith<&BbsEntry::Software>},
    {'S', "Modem Speed: ", 5, false, BeginsWith<&BbsEntry::Speed>},
};

// A piece of the choice prompt: the brackets round the keys in light grey,
// everything else in bright white.
struct PromptPiece {
  int row;  // 0: goes on after the previous piece
  std::string_view text;
  std::uint8_t foreground;
};
constexpr PromptPiece kChoicePrompt[] = {
    {15, "Search by ", 15}, {0, "[", 7}, {0, "N", 15}, {0, "]", 7}, {0, "ame,", 15},
    {16, "N", 15}, {0, "[", 7}, {0, "u", 15}, {0, "]", 7}, {0, "mber, ", 15},
    {0, "[", 7}, {0, "B", 15}, {0, "]", 7}, {0, "BS", 15},
    {17, "Software, ", 15}, {0, "[", 7}, {0, "S", 15}, {0, "]", 7}, {0, "peed? ", 15},
    {18, "[", 7}, {0, "N/u/b/s", 15}, {0, "] ", 7},
};
constexpr PromptPiece kInternetChoicePrompt[] = {
    {15, "Search by ", 15}, {0, "[", 7}, {0, "N", 15}, {0, "]", 7}, {0, "ame,", 15},
    {16, "[", 7}, {0, "A", 15}, {0, "]", 7}, {0, "ddress, N", 15}, {0, "[", 7}, {0, "u", 15}, {0, "]", 7},
    {0, "mber,", 15},
    {17, "[", 7}, {0, "B", 15}, {0, "]", 7}, {0, "BS Software,", 15},
    {18, "[", 7}, {0, "S", 15}, {0, "]", 7}, {0, "peed? ", 15}, {0, "[", 7}, {0, "N/a/u/b/s", 15}, {0, "] ", 7},
};

// Asks which field; Enter means the name.
const SearchField& AskField() {
  const bool internet = DoorListSettings.internet;
  const std::span<const PromptPiece> prompt =
      internet ? std::span<const PromptPiece>(kInternetChoicePrompt) : std::span<const PromptPiece>(kChoicePrompt);
  const std::span<const SearchField> fields =
      internet ? std::span<const SearchField>(kInternetSearchFields) : std::span<const SearchField>(kSearchFields);
  BlankMenuPromptArea();
  for (const PromptPiece& piece : prompt) {
    if (piece.row != 0) DoorGotoXY(piece.row, kPromptColumn);
    DoorWrite(0, piece.foreground, 0, piece.text);
  }
  for (;;) {
    char key = UpperChar(DoorGetKey());
    if (key == kEnter) key = 'N';
    for (const SearchField& field : fields)
      if (field.key == key) return field;
  }
}

// The search text, asked again while it is empty.
Text AskSearchText(const SearchField& field) {
  BlankMenuPromptArea();
  Text text;
  while (text.empty()) {
    ShowMenuPrompt(field.prompt, field.frame_length);
    if (field.phone)
      text = PhoneField();
    else
      DoorReadLine(text, static_cast<std::uint16_t>(field.frame_length));
  }
  return text;
}

// Blanks the page and goes to its first row.
void StartResultsPage() {
  ClearResultsPage();
  DoorGotoXY(kFirstResultRow, kResultsColumn);
}

}  // namespace

bool FieldBeginsWith(std::string_view field, std::string_view text) {
  if (field.size() < text.size()) return false;
  return UpperCase(field.substr(0, text.size())) == UpperCase(text);
}

void SearchBbses() {
  const SearchField& field = AskField();
  const Text text = AskSearchText(field);
  DoorClearScreen();
  ShowTitle();
  ShowResultsHeader();
  StartResultsPage();
  // The page is full once twelve rows are written; that is tested when the
  // next entry comes up, before it is known whether it matches.
  for (int slot = 1; slot <= BbsList.Count(); ++slot) {
    if (LocalCursorRow() >= kFirstResultRow + kResultsPerPage) {
      PauseForKey(0, 19);
      StartResultsPage();
    }
    const BbsEntry& entry = BbsList.Entry(slot);
    if (field.matches(entry, text.view())) ShowResultRow(entry);
  }
  PauseForKey(0);
}

}  // namespace app
}  // namespace vantrell
