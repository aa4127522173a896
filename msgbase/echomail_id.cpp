/*
 * Turns FidoNet-style addresses into text and back, and hands out the serial that, joined to an
 * address, makes an MSGID. Parsing takes one number and one separator at a time from the left. The
 * serial lives in a small file that is read and rewritten under one hold of its lock; 0 comes back
 * in place of a serial when that file cannot be opened, locked or written.
 */
#include "msgbase/echomail_id.h"

#include <charconv>
#include <cstdio>

#include "platform/files.h"
#include "platform/locks.h"

namespace vantrell {
inline namespace msgbase {

namespace {

// A decimal number of at most five digits in 0-65535 at the start of text;
// *used its digits.
std::optional<std::uint16_t> NumberAt(std::string_view text, std::size_t* used) {
  unsigned value = 0;
  // A sixth digit is left unread, so "123456:1/1" yields 12345 here and then fails in the caller,
  // which finds '6' where it wants ':'.
  const auto [end, error] = std::from_chars(text.data(), text.data() + std::min<std::size_t>(text.size(), 5), value);
  if (error != std::errc{} || value > 65535) return std::nullopt;
  *used = static_cast<std::size_t>(end - text.data());
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  text = text.substr(0, text.find('@'));
  FtnAddress address;
  std::uint16_t* parts[] = {&address.zone, &address.net, &address.node, &address.point};
  constexpr char kAfter[] = {':', '/', '.', '\0'};
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t used = 0;
    const std::optional<std::uint16_t> value = NumberAt(text, &used);
    if (!value) return std::nullopt;
    *parts[i] = *value;
    text.remove_prefix(used);
    // The text may end only after the node or the point: "2:280/464" passes at i = 2, while
    // "2:280" is refused at i = 1.
    if (text.empty()) return i >= 2 && address.zone > 0 && address.net > 0 ? std::optional(address) : std::nullopt;
    if (text.front() != kAfter[i]) return std::nullopt;
    text.remove_prefix(1);
  }
  return std::nullopt;
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) {
    text += '.';
    text += std::to_string(address.point);
  }
  return text;
}

std::string MsgIdText(const FtnAddress& address, std::uint32_t serial) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", serial);
  return FtnAddressText(address) + " " + hex;
}

std::uint32_t NextMsgIdSerial(std::string_view serial_file, std::uint32_t now) {
  File file;
  if (file.Open(serial_file, File::Mode::OpenOrCreate) != 0) return 0;
  if (PlatformLockWholeFile(file) != 0) return 0;
  char kept[16] = {};
  std::size_t got = 0;
  std::uint32_t last = 0;
  if (file.ReadAt(0, kept, 8, &got) == 0 && got == 8) {
    const auto [end, error] = std::from_chars(kept, kept + 8, last, 16);
    if (error != std::errc{} || end != kept + 8) last = 0;
  }
  // With 10 kept, now = 5 gives 11 and now = 50 gives 50; an unreadable number counts as 0, so now
  // decides.
  std::uint32_t next = last + 1 > now ? last + 1 : now;
  if (next == 0) next = 1;  // past the last serial of 32 bits: round again
  char text[16];
  std::snprintf(text, sizeof text, "%08x\n", next);
  // The write comes before the unlock, as a node let in earlier would read the old serial and give
  // this one again.
  const bool written = file.WriteAt(0, text, 9) == 0 && file.Truncate(9) == 0 && file.DataSync() == 0;
  PlatformUnlockWholeFile(file);
  return written ? next : 0;
}

}  // namespace msgbase
}  // namespace vantrell
