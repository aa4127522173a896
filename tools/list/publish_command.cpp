// publish: the local entries as SBL messages into the echo area the list
// travels in, each when it is new, changed or verified since its last
// message and that message is old enough; and the SBL-Remove message of
// remove --publish.
#include <cstdio>
#include <ctime>
#include <ostream>
#include <set>

#include "exchange/sbl_message.h"
#include "session/cp437_text.h"
#include "session/crc32.h"
#include "tools/list/commands.h"
#include "tools/list/sbl_area.h"

namespace vantrell {
inline namespace tools_list {

namespace {

constexpr int kDefaultDays = 7;
constexpr std::string_view kDefaultCreator = "Sysop";

const std::vector<OptionRow> kPublishOptions = {
    {"area", 'a', true, "the message area: jam:PATH, jamecho:PATH or DIRECTORY:BOARD"},
    {"days", 'd', true, "an entry is sent again at most every DAYS days (7)"},
    {"all", 0, false, "send every entry, imported ones too, whether changed or not"},
    {"force", 0, false, "send changed entries whenever they changed (as --days 0)"},
};

// Seconds since 1970 of an ISO 8601 time in UTC ("2024-11-05T09:30:00.000Z"); 0 when it is none.
std::int64_t SecondsOf(std::string_view iso) {
  std::tm parts{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const std::string text(iso);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) < 3)
    return 0;
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&parts));
}

EntryObject StampsOf(const EntryObject& object) {
  auto found = object.find("entry");
  return found != object.end() && found->is_object() ? *found : EntryObject::object();
}
std::string StampOn(const EntryObject& stamps, std::string_view which) {
  auto found = stamps.find(which);
  return found != stamps.end() && found->is_object() ? TextAt(*found, "on") : std::string();
}

// The message's JSON as a short digest: a change by any program (the door's
// form, an edit) shows as a new digest even where no stamp says so.
std::string DigestOf(std::string_view body) {
  const std::uint32_t crc =
      Crc32Update(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), 0xFFFFFFFFu);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", crc);
  return hex;
}

// Who an entry's messages come from: its creator, else its sysop.
std::string CreatorOf(const EntryObject& object) {
  const EntryObject stamps = StampsOf(object);
  auto created = stamps.find("created");
  if (created != stamps.end() && created->is_object())
    if (std::string by = TextAt(*created, "by"); !by.empty()) return by;
  auto sysops = object.find("sysop");
  if (sysops != object.end() && sysops->is_array() && !sysops->empty() && (*sysops)[0].is_object())
    if (std::string name = TextAt((*sysops)[0], "name"); !name.empty()) return name;
  return std::string(kDefaultCreator);
}

// One entry chosen for a message.
struct Chosen {
  std::string name, from, body, digest;
};

// Whether an entry is due: local, and new, changed or verified since its
// last message, which is at least `days` old; --all takes every entry.
bool Due(const EntryObject& object, const std::string& digest, bool all, int days, std::int64_t now) {
  if (all) return true;
  if (object.value("imported", false) == true) return false;
  const EntryObject stamps = StampsOf(object);
  auto exported = stamps.find("exported");
  if (exported == stamps.end() || !exported->is_object()) return true;
  const std::int64_t sent = SecondsOf(TextAt(*exported, "on"));
  const bool changed = TextAt(*exported, "digest") != digest ||
                       SecondsOf(StampOn(stamps, "created")) > sent || SecondsOf(StampOn(stamps, "updated")) > sent ||
                       SecondsOf(StampOn(stamps, "verified")) > sent;
  return changed && now - sent >= std::int64_t{days} * 86400;
}

// The export stamp of a message just sent, and the creator the message named.
void StampExported(BbsEntry& entry, const Chosen& chosen, const SblArea& area, const std::string& now) {
  EntryObject tail = TailObject(entry);
  if (!tail.is_object()) tail = EntryObject::object();
  EntryObject& stamps = tail["entry"];
  if (!stamps.is_object()) stamps = EntryObject::object();
  if (!stamps.contains("created") || !stamps["created"].is_object()) stamps["created"] = {{"on", now}, {"by", chosen.from}};
  std::int64_t count = 0;
  if (stamps.contains("exported") && stamps["exported"].is_object())
    count = stamps["exported"].value("count", std::int64_t{0});
  stamps["exported"] = {{"on", now}, {"by", kSblProgram}, {"to", area.stamp_name}, {"count", count + 1},
                        {"digest", chosen.digest}};
  SetTailObject(entry, tail);
}

int ReadDays(const CommandLine& line) {
  if (line.Has("force")) return 0;
  std::optional<std::string> text = line.Value("days");
  if (!text) return kDefaultDays;
  int days = -1;
  if (std::sscanf(text->c_str(), "%d", &days) != 1 || days < 0 || std::to_string(days) != *text)
    throw UsageError("publish: --days takes a number of days (0 or more)");
  return days;
}

}  // namespace

int PublishCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kPublishOptions);
  if (line.help) {
    io.out << HelpText("publish --area AREA [--days N] [--all] [--force]",
                       "Posts an SBL message for each local entry created, changed or verified since its last\n"
                       "message, when that message is at least --days old, into the echo area the list travels\n"
                       "in; each entry's export stamp is kept in its tail.",
                       kPublishOptions);
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("publish: unexpected argument '" + line.operands.front() + "'");
  const SblArea area = SblAreaOf(line, "publish");
  const int days = ReadDays(line);
  LoadedList list;
  LoadList(line.file, list);
  RequireSound(list.path, list.reading);
  const std::string address = SystemAddressFor(line, io);
  const std::int64_t now = std::time(nullptr);
  const std::string tail_line = "--- " + std::string(kSblProgram);
  const std::string origin = address.empty() ? std::string() : " * Origin: Vantrell BBS list (" + address + ")\r";

  std::vector<Chosen> sent;
  std::size_t refused = 0;
  std::string failure;
  for (const BbsEntry& entry : list.reading.entries) {
    const EntryObject object = EntryAsObject(entry);
    Chosen chosen{TextAt(object, "name"), CreatorOf(object), EncodeSblEntry(object, tail_line, "\r"), {}};
    chosen.digest = DigestOf(chosen.body.substr(chosen.body.find("json-begin")));
    if (!Due(object, chosen.digest, line.Has("all"), days, now)) continue;
    // The creator the message names is the one the stamps will keep.
    EntryObject checked = object;
    checked["entry"]["created"]["by"] = chosen.from;
    if (std::string problem = SblEntryProblem(checked); !problem.empty()) {
      io.out << "not published " << chosen.name << ": " << problem << "\n";
      ++refused;
      continue;
    }
    const std::string failed = PostSbl({std::string(kSblAddressee), chosen.from, chosen.name, chosen.body + origin},
                                       area, address, list.path);
    if (!failed.empty()) {
      // The stamps of what went out are saved all the same.
      failure = "publish: " + chosen.name + " not posted: " + failed;
      break;
    }
    io.out << "published " << chosen.name << " (from " << chosen.from << ")\n";
    sent.push_back(std::move(chosen));
  }
  if (!sent.empty()) {
    const std::string stamp_time = TimeStampNow();
    ChangeList(line, io, [&](std::vector<BbsEntry>& entries) {
      for (BbsEntry& entry : entries) {
        const std::string name = TextAt(EntryAsObject(entry), "name");
        for (const Chosen& chosen : sent)
          if (SameName(name, chosen.name)) StampExported(entry, chosen, area, stamp_time);
      }
    });
  }
  if (!failure.empty()) throw ToolFailure{failure};
  io.out << "published " << sent.size() << (sent.size() == 1 ? " entry" : " entries") << " into " << area.written;
  if (refused > 0) io.out << "; " << refused << " not published";
  io.out << "\n";
  return refused > 0 ? kExitProblems : kExitOk;
}

// The SBL-Remove message of an entry removed locally; only a local entry's
// removal is sent, since other systems take it only from its creator.
std::string PublishRemoval(const BbsEntry& entry, const SblArea& area, std::string_view address,
                           std::string_view list_file) {
  const EntryObject object = EntryAsObject(entry);
  if (object.value("imported", false) == true) return "it came in from the network; only its creator removes it there";
  const std::string name = TextAt(object, "name");
  return PostSbl({std::string(kSblRemoveAddressee), CreatorOf(object), name, EncodeSblRemove(name, "\r")}, area,
                 address, list_file);
}

}  // namespace tools_list
}  // namespace vantrell
