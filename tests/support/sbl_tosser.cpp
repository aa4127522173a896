/*
 * Brings messages into a message base in two steps: the door's own posting code writes the
 * message, then the header file is read whole, patched in the last header and written back, so
 * that the message looks received. Carrying an area across repeats the JAM case for each newer
 * message. The patch relies on the new message being the last one, so nothing else may post to the
 * base meanwhile.
 */
#include "tests/support/sbl_tosser.h"

#include <gtest/gtest.h>

#include "app/message_post.h"
#include "msgbase/hudson_layout.h"
#include "msgbase/jam_post.h"
#include "msgbase/post_msg.h"
#include "session/door_session.h"
#include "tests/support/hudson_reader.h"
#include "tests/support/jam_reader.h"

namespace vantrell {
inline namespace test_support {

namespace {

// Writes the low byte first whatever the machine's byte order: 0x01000000 becomes 00 00 00 01. The
// four bytes must already exist, as the string isn't grown.
void PutU32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

}  // namespace

void TossIntoJam(const std::string& base, const TossedMessage& message) {
  OutgoingMessage out;
  out.WhoTo = message.to;
  out.WhoFrom = message.from;
  out.Subject = message.subject;
  out.Program = "tosser 1";
  out.Lines = MessageLines(message.text);
  out.OriginAddress = message.origin;
  out.MsgId = message.msgid;
  JamArea area;
  area.base = base;
  area.may_create = true;
  // A failed ASSERT returns from this function only, which is why it is void; the caller runs on
  // and the header is left unpatched.
  ASSERT_EQ(PostJamMsg(out, area), kJamPosted);
  // The tosser writes what it brings in as an echo message from elsewhere.
  const jam_test::JamAreaContents contents = jam_test::ReadJamArea(base);
  const jam_test::JamMessage& last = contents.messages.back();
  std::string headers = hudson_test::ReadBytes(base + ".jhr");
  // Replaces the whole 32-bit word, so no bit that posting set there remains.
  PutU32(headers, last.header_offset + 52, 0x01000000u);
  hudson_test::WriteBytes(base + ".jhr", headers);
}

void TossIntoHudson(const std::string& dir, std::uint8_t board, const TossedMessage& message) {
  // The Hudson post takes its input from globals. This call overwrites Session.HostKind,
  // PostHeader and the used lines of PostText, and doesn't restore them.
  Session.HostKind = BbsType::RA200;
  PostHeader = MsgHdrRecord{};
  PostHeader.Board = board;
  PostHeader.WhoTo = message.to;
  PostHeader.WhoFrom = message.from;
  PostHeader.Subject = message.subject;
  PostHeader.PostDate = "12-24-26";
  PostHeader.PostTime = "10:00";
  // Counts the lines used; PostText is filled from index 1. A text of 200 characters takes three
  // lines of 80, 80 and 40, plus one for a MSGID.
  std::uint16_t lines = 0;
  if (!message.msgid.empty()) PostText[++lines] = "\x01MSGID: " + message.msgid + "\r";
  // The text as it stands, in pieces the lines hold.
  for (std::size_t at = 0; at < message.text.size(); at += 80) PostText[++lines] = message.text.substr(at, 80);
  ASSERT_EQ(PostMsg(lines, dir), 0);
  const hudson_test::HudsonBase base = hudson_test::ReadHudsonBase(dir);
  std::string headers = hudson_test::ReadBytes(dir + "MSGHDR.BBS");
  // Headers are fixed-size records, so with 3 of them the new one starts at 2 * kMsgHdrSize.
  const std::size_t at = (base.headers.size() - 1) * kMsgHdrSize;
  // Parts that sscanf can't read stay 0.
  unsigned zone = 0, net = 0, node = 0;
  std::sscanf(message.origin.c_str(), "%u:%u/%u", &zone, &net, &node);
  headers[at + Field(HdrField::MsgAttr).offset] = 0;  // received, not local
  headers[at + Field(HdrField::OrigZone).offset] = static_cast<char>(zone);
  // Net and node are stored low byte first: for "1:234/567" the net becomes EA 00 and the node 37
  // 02 in hex.
  headers[at + Field(HdrField::OrigNet).offset] = static_cast<char>(net & 0xFF);
  headers[at + Field(HdrField::OrigNet).offset + 1] = static_cast<char>(net >> 8);
  headers[at + Field(HdrField::OrigNode).offset] = static_cast<char>(node & 0xFF);
  headers[at + Field(HdrField::OrigNode).offset + 1] = static_cast<char>(node >> 8);
  hudson_test::WriteBytes(dir + "MSGHDR.BBS", headers);
}

std::uint32_t TossJamArea(const std::string& from, const std::string& to, const std::string& origin,
                          std::uint32_t after) {
  const jam_test::JamAreaContents contents = jam_test::ReadJamArea(from);
  // Starts at after, so the result can be passed as after in the next call, even when nothing was
  // new.
  std::uint32_t last = after;
  for (const jam_test::JamMessage& message : contents.messages) {
    if (message.number <= after) continue;
    TossIntoJam(to, {message.Receiver(), message.Sender(), message.Subject(), message.text, origin,
                     message.Subfield(4)});
    last = message.number;
  }
  return last;
}

}  // namespace test_support
}  // namespace vantrell
