// One message into the base a setting names, a Hudson board or a JAM area,
// for the door's announcement and the tool's echomail alike; and the
// network identity an echomail message carries when the system has an
// address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/config.h"
#include "msgbase/outgoing_message.h"

namespace vantrell {
inline namespace app {

struct MessageArea {
  MessageBaseSetting setting;
  // A Hudson base's directory ending in its separator, or a JAM area's base path.
  std::string path;
  std::uint8_t board = 0;  // Hudson only
  // A Hudson message the scanner is to send on as echomail.
  bool hudson_echomail = false;
};

// Posts the message; the writer's result (0 posted). A Hudson message gets
// the kit's identification, then a MSGID kludge when the message has one,
// then its lines, and its origin in the header's fields.
std::uint16_t PostToArea(const OutgoingMessage& message, const MessageArea& area);

// The file beside the list where the serials of MSGIDs are kept.
inline constexpr std::string_view kMsgIdSerialFile = "VANTRELL.MID";

// Gives the message its MSGID and origin when address is the system's
// FidoNet-style address; the serial comes from the file beside the list
// file (where it really lies). False, and the message unchanged, when the
// address is empty or not an address, or no serial could be had.
bool StampEchomail(OutgoingMessage& message, std::string_view address, std::string_view list_file);

// The text as message lines: each line ends in CR, a longer one continues
// on the next entry without a line end. CR LF, a lone CR and LF all end a
// line.
std::vector<BoundedText<80>> MessageLines(std::string_view text);

}  // namespace app
}  // namespace vantrell
