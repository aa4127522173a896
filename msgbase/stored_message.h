// A message as a reader gets it back from a base, whatever the base's
// format: its header, its kludge lines apart from its text, and what a run
// of reads found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vantrell {
inline namespace msgbase {

struct StoredMessage {
  std::uint32_t number = 0;
  std::string from, to, subject;
  // The network address it came from ("2:250/10", "1:234/567.8"), empty when
  // the base names none.
  std::string origin_address;
  std::string msgid;  // the MSGID text, empty when none
  // When it was written, as the base keeps it: local time, "YYYY-MM-DD HH:MM:SS".
  std::string written;
  bool local = false;  // written on this system, not brought in by a tosser
  // Too long for a reader's bound: the header is read, the text is left empty.
  bool too_large = false;
  // Each kludge without its Ctrl-A ("MSGID: 1:234/567 0123abcd").
  std::vector<std::string> kludges;
  // The body without kludge lines, line ends as the base holds them.
  std::string text;
};

// What one run of a reader found: the messages it kept in number order, the
// highest number it passed (kept or not), the damage it stepped over, and an
// error that stopped it (empty when the run ended normally).
struct MessageBatch {
  std::vector<StoredMessage> messages;
  std::uint32_t highest = 0;
  std::vector<std::string> problems;
  std::string error;
};

// Which messages a run reads and keeps: those numbered after `after`, at
// most `limit` of them passed over; `want` (when set) sees a header before
// its text is read and says whether the message is kept.
struct ReadRequest {
  std::uint32_t after = 0;
  std::size_t limit = 10000;
  std::function<bool(const StoredMessage& header)> want;
};

// The bounds every reader keeps to.
inline constexpr std::size_t kMaxSubfieldBytes = 64 * 1024;
inline constexpr std::size_t kMaxTextBytes = 1024 * 1024;

// Takes the lines that start with Ctrl-A out of text into kludges; lines end
// in CR, LF or CR LF, and the rest keeps its line ends.
void SplitKludges(std::string& text, std::vector<std::string>& kludges);

// The readers' access to their files: exactly size bytes at offset into
// out (false on an error or a short read), and a text's bytes as a record image.
bool ReadBytesAt(File& file, std::uint64_t offset, std::size_t size, std::string* out);
std::span<const std::uint8_t> BytesOf(const std::string& text);

// The address part of a MSGID text ("1:234/567 0123abcd" gives "1:234/567";
// a domain after '@' is dropped).
std::string MsgIdAddress(std::string_view msgid);

}  // namespace msgbase
}  // namespace vantrell
