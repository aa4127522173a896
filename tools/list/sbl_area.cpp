/*
 * Turns the --area text into a message area, posts SBL messages into it, reads them back, and
 * keeps the number of the last message read from it. ReadSblArea settles whether the base is JAM
 * or Hudson, and both posting and reading branch on that choice. A badly written area throws
 * UsageError, while a failed post comes back as a text that is empty on success. The numbers live
 * in one JSON file for all areas, keyed by the area text as typed; sync reads its number before
 * the messages and writes it back after the list has changed.
 */
#include "tools/list/sbl_area.h"

#include <charconv>
#include <ostream>

#include "app/config.h"
#include "app/list_settings.h"
#include "exchange/sbl_message.h"
#include "msgbase/hudson_read.h"
#include "msgbase/jam_post.h"
#include "msgbase/jam_read.h"
#include "platform/files.h"
#include "session/cp437_text.h"
#include "session/door_exit.h"
#include "session/door_session.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// The JAM forms, as VANTRELL.CFG's line 3 has them.
struct JamForm {
  // The colon belongs to the prefix, so "jam:" cannot match the start of "jamecho:".
  std::string_view prefix;
  bool echoed;
};
constexpr JamForm kJamForms[] = {{"jam:", false}, {"jamecho:", true}};

// Why a writer did not take a message, by its result.
struct NotTaken {
  bool jam;
  std::uint16_t result;
  std::string_view reason;
};
// A row is found by writer and number together, since a number alone does not say which writer
// gave it. A result without a row still gets a general text with its number from PostSbl.
constexpr NotTaken kNotTaken[] = {
    {true, kJamNoArea, "the JAM area is missing (jam:+PATH creates it)"},
    {true, kJamRefused, "the JAM area's files disagree"},
    {true, kJamUnreadable, "a file of the JAM area cannot be read"},
    {true, kJamWriteFailed, "a write to the JAM area failed; it was put back"},
    {true, kJamFull, "the JAM area is full"},
    {true, kJamLockRefused, "the JAM area stayed locked by another program"},
    {false, 2, "MSGINFO.BBS is missing, unreadable or at its limits"},
    {false, 3, "MSGIDX.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {false, 4, "MSGHDR.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {false, 5, "MSGTXT.BBS is missing, failed or full"},
    {false, 6, "MSGTOIDX.BBS is missing, failed or disagrees with MSGINFO.BBS"},
    {false, 7, "the message base stayed locked by another program"},
    {false, 8, "the board is not one of 1 to 200"},
};

// The most lines a Hudson message holds beside the kit's line and the MSGID.
constexpr std::size_t kHudsonLines = 209;

// Trailing slashes go first, so "/bbs/msg/" gives "msg"; a path of nothing but slashes gives an
// empty text.
std::string LastComponent(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string PointerPath(std::string_view list_file) {
  // Links are followed so that the pointer file lies beside the real list, whichever link names
  // it. A path without a slash gives the bare file name.
  const std::string real = FollowLinks(list_file);
  const std::size_t slash = real.rfind('/');
  return (slash == std::string::npos ? std::string() : real.substr(0, slash + 1)) + std::string(kSblPointerFile);
}

// A file that cannot be read and a text that is no object both count as no pointers, so a first
// sync needs nothing set up.
EntryObject ReadPointers(std::string_view list_file) {
  std::string text;
  if (ReadWholeFile(PointerPath(list_file), &text) != 0) return EntryObject::object();
  EntryObject pointers = ParseObject(text);
  return pointers.is_object() ? pointers : EntryObject::object();
}

}  // namespace

// Only A to Z are folded, byte by byte and without the locale. UTF-8 letters outside ASCII must
// therefore match exactly, case included.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

SblArea ReadSblArea(std::string_view written) {
  SblArea sbl;
  sbl.written = std::string(written);
  for (const JamForm& form : kJamForms) {
    // A bare "jam:" is too short to match here and falls through to the board form, which finds no
    // digits and ends in the UsageError.
    if (written.size() <= form.prefix.size() || !SameName(written.substr(0, form.prefix.size()), form.prefix)) continue;
    std::string_view path = written.substr(form.prefix.size());
    sbl.area.setting.kind = MsgBaseKind::Jam;
    // The list travels as echomail whichever form names the area.
    sbl.area.setting.echoed = true;
    // For example, "jam:+/bbs/sbl" gives may_create true, the path "/bbs/sbl" and the stamp name
    // "sbl". The prefix guarantees at least one more character, so front() has something to read.
    sbl.area.setting.may_create = path.front() == '+';
    if (sbl.area.setting.may_create) path.remove_prefix(1);
    if (path.empty()) break;
    sbl.area.path = std::string(path);
    sbl.stamp_name = LastComponent(path);
    return sbl;
  }
  // The last colon divides directory from board, so a directory may hold colons itself.
  // "/bbs/msg:12" gives the path "/bbs/msg/", board 12 and the stamp name "msg:12".
  const std::size_t colon = written.rfind(':');
  unsigned board = 0;
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view digits = written.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), board);
    // The number must reach the end of the text: "12x", an empty number and one too big for
    // unsigned all end in the UsageError.
    if (error == std::errc{} && end == digits.data() + digits.size() && board >= 1 && board <= 200) {
      sbl.area.path = std::string(written.substr(0, colon));
      if (sbl.area.path.back() != '/') sbl.area.path += '/';
      sbl.area.board = static_cast<std::uint8_t>(board);
      sbl.area.hudson_echomail = true;
      sbl.stamp_name = LastComponent(sbl.area.path) + ":" + std::to_string(board);
      return sbl;
    }
  }
  throw UsageError("--area " + std::string(written) +
                   ": name a JAM area (jam:PATH, jamecho:PATH, '+' after the colon to create it) or a Hudson "
                   "board (DIRECTORY:BOARD, 1 to 200)");
}

SblArea SblAreaOf(const CommandLine& line, std::string_view command) {
  std::optional<std::string> written = line.Value("area");
  if (!written) throw UsageError(std::string(command) + ": which message area? (--area jam:PATH or DIRECTORY:BOARD)");
  return ReadSblArea(*written);
}

std::string PostSbl(const SblPost& post, const SblArea& area, std::string_view address, std::string_view list_file) {
  OutgoingMessage message;
  message.WhoTo = Utf8ToCp437Lossy(post.to);
  message.WhoFrom = Utf8ToCp437Lossy(post.from);
  message.Subject = Utf8ToCp437Lossy(post.subject);
  message.Program = kSblProgram;
  message.Lines = MessageLines(Utf8ToCp437Lossy(post.body));
  const bool jam = area.area.setting.kind == MsgBaseKind::Jam;
  // Counted before StampEchomail runs, because the limit already leaves room for the MSGID.
  if (!jam && message.Lines.size() > kHudsonLines) return "the message is longer than a Hudson message holds";
  if (!address.empty()) StampEchomail(message, address, list_file);
  // The Hudson writer serves the hosts that keep such a base.
  if (!jam) Session.HostKind = BbsType::RA200;
  std::uint16_t result = 0;
  try {
    result = PostToArea(message, area.area);
  } catch (const RunTimeFailure& failure) {
    // Handed back as a text, not thrown on, so that PublishCommand can still save the stamps of
    // the entries it posted before this one.
    return "a file of the message base could not be opened or closed (error " + std::to_string(failure.number) + ")";
  }
  if (result == 0) return {};
  for (const NotTaken& row : kNotTaken)
    if (row.jam == jam && row.result == result) return std::string(row.reason);
  return "the message base refused it (" + std::to_string(result) + ")";
}

MessageBatch ReadSblMessages(const SblArea& area, std::uint32_t after, std::size_t limit) {
  ReadRequest request;
  request.after = after;
  request.limit = limit;
  // The addressee in the header decides, so other mail in the area is left out of the batch.
  request.want = [](const StoredMessage& header) { return SblKindOf(header.to) != SblKind::Other; };
  if (area.area.setting.kind == MsgBaseKind::Jam) return ReadJamMessages(area.area.path, request);
  return ReadHudsonMessages(area.area.path, area.area.board, request);
}

std::uint32_t ReadSblPointer(std::string_view list_file, const SblArea& area) {
  const EntryObject pointers = ReadPointers(list_file);
  auto found = pointers.find(area.written);
  // A missing key, a negative number or any other JSON type reads as 0, which makes sync start
  // from the beginning of the area.
  if (found == pointers.end() || !found->is_number_unsigned()) return 0;
  return found->get<std::uint32_t>();
}

void WriteSblPointer(std::string_view list_file, const SblArea& area, std::uint32_t pointer) {
  // The whole object is read first and one key replaced, so the pointers of other areas survive
  // the write.
  EntryObject pointers = ReadPointers(list_file);
  pointers[area.written] = pointer;
  const std::string text = pointers.dump(1, ' ', true) + "\n";
  WriteWholeOutput(PointerPath(list_file), text);
}

std::string SystemAddressFor(const CommandLine& line, const ToolStreams& io) {
  const ListSettings settings = ReadListSettings(line.file);
  // A missing address only warns. PostSbl then skips the echomail stamp and PublishCommand leaves
  // out the origin line.
  if (settings.system_address.empty())
    io.err << "vantrell-list: " << ListSettingsPath(line.file)
           << " sets no address (address = 1:234/567): the messages carry no MSGID and no origin, which tossers "
              "and readers expect of echomail\n";
  return settings.system_address;
}

}  // namespace tools_list
}  // namespace vantrell
