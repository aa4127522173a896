/*
 * Posts one message to a Hudson board or a JAM area, as the area's setting says. StampEchomail has
 * to run before PostToArea, because the MSGID and origin it stores in the message are read while
 * posting. The Hudson path copies the message into the shared PostText and PostHeader before
 * calling PostMsg, so two posts must not overlap; the JAM path passes the message on whole.
 */
#include "app/message_post.h"

#include <ctime>
#include <optional>

#include "msgbase/echomail_id.h"
#include "msgbase/hudson_layout.h"
#include "msgbase/jam_post.h"
#include "msgbase/post_msg.h"
#include "platform/files.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

// The tosser's list of areas to scan: MX_ECHOMAIL, else echomail.jam beside
// the area's files.
std::string EchomailList(std::string_view base) {
  // A variable that is set but empty counts as not set.
  if (std::optional<std::string> named = GetEnv("MX_ECHOMAIL"); named && !named->empty()) return *named;
  const std::size_t slash = base.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? std::string_view{} : base.substr(0, slash + 1);
  return std::string(dir) + "echomail.jam";
}

// The message into the Hudson base: its header record and PostText.
std::uint16_t PostToHudson(const OutgoingMessage& message, const MessageArea& area) {
  // The next free index; index 0 is not written here. A MSGID and three lines leave it at 5, so
  // PostMsg is told 4. Lines beyond the end of PostText are left out.
  std::size_t line = 1;
  if (!message.MsgId.empty()) PostText[line++] = "\x01MSGID: " + message.MsgId + "\r";
  const std::size_t room = PostText.size() - line;
  const std::size_t count = std::min(message.Lines.size(), room);
  for (std::size_t i = 0; i < count; ++i) PostText[line++] = message.Lines[i];
  // The header is shared between posts, so without this reset a message lacking an origin would
  // keep the previous one's.
  PostHeader = MsgHdrRecord{};
  PostHeader.WhoTo = message.WhoTo;
  PostHeader.Subject = message.Subject;
  PostHeader.Board = area.board;
  PostHeader.WhoFrom = message.WhoFrom;
  PostHeader.PostDate = DateString();
  PostHeader.PostTime = TimeString();  // the field keeps hours and minutes
  PostHeader.MsgAttr = kHudsonAttrLocal;
  if (area.hudson_echomail) PostHeader.MsgAttr |= kHudsonAttrEchoOut;
  if (std::optional<FtnAddress> origin = ParseFtnAddress(message.OriginAddress.view())) {
    PostHeader.OrigZone = static_cast<std::uint8_t>(origin->zone & 0xFF);
    PostHeader.OrigNet = origin->net;
    PostHeader.OrigNode = origin->node;
  }
  return PostMsg(static_cast<std::uint16_t>(line - 1), area.path);
}

// The message into the JAM area.
std::uint16_t PostToJam(const OutgoingMessage& message, const MessageArea& area) {
  JamArea jam;
  jam.base = area.path;
  jam.echoed = area.setting.echoed;
  jam.may_create = area.setting.may_create;
  if (jam.echoed) jam.echomail_list = EchomailList(jam.base);
  return PostJamMsg(message, jam);
}

// The directory part of a path, with its separator; empty for a bare name.
std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

std::uint16_t PostToArea(const OutgoingMessage& message, const MessageArea& area) {
  return area.setting.kind == MsgBaseKind::Jam ? PostToJam(message, area) : PostToHudson(message, area);
}

bool StampEchomail(OutgoingMessage& message, std::string_view address, std::string_view list_file) {
  // The address is parsed first so that a bad one uses up no serial, and the message is touched
  // only once a serial is in hand.
  const std::optional<FtnAddress> parsed = ParseFtnAddress(address);
  if (!parsed) return false;
  const std::string serial_file = DirectoryOf(FollowLinks(list_file)) + std::string(kMsgIdSerialFile);
  const std::uint32_t serial = NextMsgIdSerial(serial_file, static_cast<std::uint32_t>(std::time(nullptr)));
  if (serial == 0) return false;
  message.MsgId = MsgIdText(*parsed, serial);
  message.OriginAddress = FtnAddressText(*parsed);
  return true;
}

std::vector<BoundedText<80>> MessageLines(std::string_view text) {
  std::vector<BoundedText<80>> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // A line of exactly 80 is cut as well, since its CR would not fit in the entry: it gives 80
    // characters, then an entry holding just the CR. A line of 85 gives 80, then 5 and the CR.
    while (line.size() >= 80) {
      lines.emplace_back(line.substr(0, 80));
      line.remove_prefix(80);
    }
    // A blank line becomes a lone CR, while text that stops without a line end gets none.
    if (ended || !line.empty()) lines.emplace_back(std::string(line) + (ended ? "\r" : ""));
    at = end;
    if (ended) at += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

}  // namespace app
}  // namespace vantrell
