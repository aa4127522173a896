#include "app/announcement.h"

#include <optional>

#include "app/bbs_list.h"
#include "app/config.h"
#include "app/entry_view.h"
#include "app/list_settings.h"
#include "app/message_post.h"
#include "msgbase/jam_post.h"
#include "platform/files.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

std::uint16_t AnnouncementResult = 0;

namespace {

constexpr std::size_t kSettingLines = 3;
constexpr std::size_t kTemplateLines = 210;
constexpr char kQuote = '"';
constexpr char kPercent = '%';

struct Keyword {
  std::string_view name;
  Text AnnouncementFields::*value;
};

constexpr Keyword kKeywords[] = {
    {"NEWBBS", &AnnouncementFields::NewBbs},
    {"PHONENUM", &AnnouncementFields::PhoneNum},
    {"SPEED", &AnnouncementFields::Speed},
    {"SOFTWARE", &AnnouncementFields::Software},
    {"LOCATION", &AnnouncementFields::Location},
    {"SYSOP", &AnnouncementFields::Sysop},
    {"BBS", &AnnouncementFields::Bbs},
    {"DATE", &AnnouncementFields::Date},
    {"DESCRIPTION1", &AnnouncementFields::Description1},
    {"DESCRIPTION2", &AnnouncementFields::Description2},
    {"ADDRESS", &AnnouncementFields::Address},
    {"WEBSITE", &AnnouncementFields::WebSite},
};

// An unknown keyword stands for nothing.
std::string_view KeywordValue(std::string_view keyword, const AnnouncementFields& fields) {
  for (const Keyword& entry : kKeywords)
    if (entry.name == keyword) return (fields.*entry.value).view();
  return {};
}

// The file's characters one at a time, with nothing after the end.
class CharReader {
 public:
  explicit CharReader(std::string_view text) : text_(text) {}

  std::optional<char> Next() {
    if (at_ >= text_.size()) return std::nullopt;
    return text_[at_++];
  }

  // Skips past the next line end, CR LF or a lone LF.
  void SkipLine() {
    while (at_ < text_.size())
      if (text_[at_++] == '\n') return;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// One template text: the character after the opening one up to the next
// double quote, keywords replaced. The first character and the one after a
// keyword's closing percent sign are taken as they stand. *at_end is set
// when the file ran out first.
Text ReadTemplateText(CharReader& reader, const AnnouncementFields& fields, bool* at_end) {
  Text text;
  *at_end = true;
  if (!reader.Next()) return text;  // the opening quote
  std::optional<char> c = reader.Next();
  while (c && *c != kQuote) {
    text += *c;
    c = reader.Next();
    if (c && *c == kPercent) {
      Text keyword;
      c = reader.Next();
      do {
        if (!c) return text;  // a keyword without its closing percent sign is dropped
        keyword += UpperChar(*c);
        c = reader.Next();
      } while (c && *c != kPercent);
      if (!c) return text;
      text += KeywordValue(keyword.view(), fields);
      c = reader.Next();
    }
  }
  *at_end = !c;
  return text;
}

}  // namespace

std::vector<BoundedText<80>> ExpandTemplate(std::string_view config, const AnnouncementFields& fields) {
  CharReader reader(config);
  for (std::size_t line = 0; line < kSettingLines; ++line) reader.SkipLine();
  std::vector<BoundedText<80>> lines;
  while (lines.size() < kTemplateLines) {
    bool at_end = false;
    Text text = ReadTemplateText(reader, fields, &at_end);
    if (text.empty()) break;  // the terminating line, or nothing left
    lines.push_back(text + '\r');
    if (at_end) break;
    reader.SkipLine();
  }
  return lines;
}

namespace {

// The program and version a JAM message names as its writer.
constexpr std::string_view kProgramId = "Vantrell 2.0";

// Why an announcement was not posted, by the writer's result.
struct NotPosted {
  std::uint16_t result;
  std::string_view reason;
};
constexpr NotPosted kHudsonNotPosted[] = {
    {1, "the host keeps no Hudson message base"},
    {2, "MSGINFO.BBS is missing, unreadable or at its limits"},
    {3, "MSGIDX.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {4, "MSGHDR.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {5, "MSGTXT.BBS is missing, failed, disagrees with the headers or is full"},
    {6, "MSGTOIDX.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {7, "the message base stayed locked by another node or program"},
    {8, "the board is not one of 1 to 200"},
};
constexpr NotPosted kJamNotPosted[] = {
    {kJamNoArea, "the JAM area is missing"},
    {kJamRefused, "the JAM area's files disagree"},
    {kJamUnreadable, "a file of the JAM area cannot be read"},
    {kJamWriteFailed, "a write to the JAM area failed"},
    {kJamFull, "the JAM area is full"},
    {kJamLockRefused, "the JAM area stayed locked by another node or program"},
};

// The error-log line of an announcement the base did not take.
template <std::size_t Size>
void LogNotPosted(const NotPosted (&table)[Size], std::uint16_t result, std::string_view name) {
  std::string_view reason = "the message base refused it";
  for (const NotPosted& row : table)
    if (row.result == result) reason = row.reason;
  ErrorLog(Text("Announcement of \"") + name + "\" not posted: " + reason + " (" + WordToText(result) + ")");
}

}  // namespace

void PostAnnouncement() {
  std::string config;
  IoCheck(ReadWholeFile(kConfigFile, &config), kConfigFile);
  const BbsEntry& entry = BbsList.Entry(BbsList.Count());
  AnnouncementFields fields{entry.Name,
                            entry.PhoneNum,
                            entry.Speed,
                            entry.Software,
                            entry.Location,
                            entry.Sysop,
                            Session.BbsName,
                            DateString(),
                            entry.Description1,
                            entry.Description2,
                            InternetText(entry, Text::kMax),
                            ScreenText(TextAt(EntryAsObject(entry), "web_site"), Text::kMax)};
  OutgoingMessage message;
  message.WhoFrom = "Vantrell BBS-List";
  message.WhoTo = "All";
  message.Subject = "New BBS Posted by Vantrell 2.0 - " + entry.Name;
  message.Program = kProgramId;
  message.Lines = ExpandTemplate(config, fields);
  const bool jam = MsgBase.kind == MsgBaseKind::Jam;
  // Echomail carries the system's network identity when it has an address;
  // a local JAM area's message stays as it is.
  if (!jam || MsgBase.echoed) StampEchomail(message, DoorListSettings.system_address, kBbsListFile);
  MessageArea area{MsgBase, MsgBasePath.str(), BoardNumber};
  AnnouncementResult = PostToArea(message, area);
  // The caller is not told; the sysop finds it in the error log.
  if (AnnouncementResult != 0) {
    if (jam)
      LogNotPosted(kJamNotPosted, AnnouncementResult, entry.Name.view());
    else
      LogNotPosted(kHudsonNotPosted, AnnouncementResult, entry.Name.view());
  }
}

}  // namespace app
}  // namespace vantrell
