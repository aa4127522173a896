// The network identity of echomail a system posts: its FidoNet-style
// address, and the MSGID of each message (the address, a space, a serial of
// eight hex digits that no other message from the address carries).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace msgbase {

struct FtnAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// "zone:net/node" or "zone:net/node.point", an "@domain" after it allowed
// and left out; none for anything else. Zone and net are 1-65535.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
// The address as text, the point only when it is not 0.
std::string FtnAddressText(const FtnAddress& address);

// The MSGID text of a message with this serial.
std::string MsgIdText(const FtnAddress& address, std::uint32_t serial);

// The next serial, kept in serial_file under its whole-file lock so nodes
// and the tool posting at the same moment never share one: one past the
// last given, and never below now (seconds since 1970), so a lost or damaged
// file still gives serials no earlier message had. 0 on a file error.
std::uint32_t NextMsgIdSerial(std::string_view serial_file, std::uint32_t now);

}  // namespace msgbase
}  // namespace vantrell
