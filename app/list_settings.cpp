/*
 * Turns the text of the settings file into a ListSettings. ReadListSettings finds the file beside
 * the list and hands its contents to ParseListSettings, which looks up each key in kKeys and lets
 * that entry's function check and store the value. A line that is refused adds to problems and
 * leaves the settings as they were, and reading goes on with the next line. The caller gets usable
 * settings in each case and learns of trouble only from problems.
 */
#include "app/list_settings.h"

#include "msgbase/echomail_id.h"
#include "platform/files.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

ListSettings DoorListSettings;

namespace {

// A settings file larger than this is not one a sysop wrote: only its start
// is read.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// The result is a view into the same text, so it lasts no longer than that text. A trailing CR
// goes too, which lets lines ended by CR LF read like those ended by LF.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A yes-or-no value in the words sysops use; false when it is none of them.
bool ReadSwitch(std::string_view value, bool* on) {
  static constexpr std::string_view kOn[] = {"yes", "on", "true", "1"};
  static constexpr std::string_view kOff[] = {"no", "off", "false", "0"};
  const std::string word = Lower(value);
  // The comma expression stores the switch and then returns true. When no word matches, *on is not
  // written, so an earlier value survives.
  for (std::string_view w : kOn)
    if (word == w) return *on = true, true;
  for (std::string_view w : kOff)
    if (word == w) return *on = false, true;
  return false;
}

bool SetInternet(ListSettings& settings, std::string_view value) { return ReadSwitch(value, &settings.internet); }

bool SetAddress(ListSettings& settings, std::string_view value) {
  // The check comes before the store, so a refused value leaves an address from an earlier line in
  // place.
  if (!IsNetworkAddress(value)) return false;
  settings.system_address = std::string(value);
  return true;
}

// The keys the file may hold, each with what its value must be.
struct SettingKey {
  std::string_view key;
  std::string_view expects;
  bool (*set)(ListSettings&, std::string_view);
};
constexpr SettingKey kKeys[] = {
    {"internet", "yes or no", SetInternet},
    {"address", "a network address such as 1:234/567 or 1:234/567.8@fidonet", SetAddress},
};

// Digits only, at least one, at most five (the address parts are 16-bit).
bool IsPart(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // The checks above leave at most five digits, so std::stoul cannot throw here; 65535 passes and
  // 65536 is refused.
  return std::stoul(std::string(text)) <= 65535;
}

}  // namespace

// Cuts the text from the outside in: 1:234/567.8@fidonet loses its domain first, then splits into
// zone 1, net 234, node 567 and point 8. The domain is checked here alone, since ParseFtnAddress
// is given the text without it.
bool IsNetworkAddress(std::string_view text) {
  if (std::size_t at = text.find('@'); at != std::string_view::npos) {
    std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > 8) return false;
    for (char c : domain)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
        return false;
    text = text.substr(0, at);
  }
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  // With the slash known to follow the colon, the length slash - colon - 1 below cannot wrap
  // around. An empty net, as in 1:/5, gets past this test and is refused by IsPart.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return false;
  std::string_view zone = text.substr(0, colon);
  std::string_view net = text.substr(colon + 1, slash - colon - 1);
  std::string_view node = text.substr(slash + 1);
  std::string_view point;
  if (std::size_t dot = node.find('.'); dot != std::string_view::npos) {
    point = node.substr(dot + 1);
    node = node.substr(0, dot);
    if (!IsPart(point)) return false;
  }
  // The messages' own reader of an address must take it too (zone and net
  // from 1), or the system would post without the MSGID it was given.
  return IsPart(zone) && IsPart(net) && IsPart(node) && ParseFtnAddress(text).has_value();
}

ListSettings ParseListSettings(std::string_view contents) {
  ListSettings settings;
  if (contents.size() > kMaxSettingsBytes) {
    settings.problems.push_back("the file is larger than " + std::to_string(kMaxSettingsBytes) +
                                " bytes; only its start is read");
    contents = contents.substr(0, kMaxSettingsBytes);
  }
  std::size_t start = 0;
  for (int number = 1; start < contents.size(); ++number) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = Trimmed(contents.substr(start, end - start));
    // Moved on before the first continue, or a skipped line would be read again without end. The
    // line number advances in the loop header, so blank and comment lines count too.
    start = end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      settings.problems.push_back(where + "not key = value");
      continue;
    }
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    std::string_view value = Trimmed(line.substr(equals + 1));
    // A comment may follow the value after a blank.
    if (std::size_t comment = value.find(" #"); comment != std::string_view::npos) value = Trimmed(value.substr(0, comment));
    // A key may appear more than once: each valid line overwrites the one before, so the last
    // valid one counts.
    const SettingKey* known = nullptr;
    for (const SettingKey& k : kKeys)
      if (k.key == key) known = &k;
    if (known == nullptr) {
      settings.problems.push_back(where + "no setting is called '" + key.substr(0, 40) + "'");
    } else if (!known->set(settings, value)) {
      settings.problems.push_back(where + std::string(known->key) + " must be " + std::string(known->expects));
    }
  }
  return settings;
}

std::string ListSettingsPath(std::string_view list_file) {
  const std::string list = FollowLinks(list_file);
  std::size_t slash = list.rfind('/');
  return (slash == std::string::npos ? std::string() : list.substr(0, slash + 1)) + std::string(kListSettingsFile);
}

ListSettings ReadListSettings(std::string_view list_file) {
  const std::string path = ListSettingsPath(list_file);
  // A missing file is normal and reports nothing, while a file that exists but fails to read gives
  // the defaults with a problem.
  if (!FileExists(path)) return {};
  std::string contents;
  if (int error = ReadWholeFile(path, &contents); error != 0) {
    ListSettings settings;
    settings.problems.push_back("cannot be read (DOS error " + std::to_string(error) + ")");
    return settings;
  }
  return ParseListSettings(contents);
}

}  // namespace app
}  // namespace vantrell
