#include "console/key_decoder.h"

namespace vantrell {
inline namespace console {

namespace {

struct KeySequence {
  std::string_view bytes;
  std::uint8_t scan;
  bool sysop_only = false;  // a caller's terminal sends these bytes as text
};

// The keys of xterm, VT220 and the Linux console, as they send them.
constexpr KeySequence kKeySequences[] = {
    // F1-F4: xterm (SS3), VT220, Linux console.
    {"\x1bOP", 0x3B}, {"\x1b[11~", 0x3B}, {"\x1b[[A", 0x3B},
    {"\x1bOQ", 0x3C}, {"\x1b[12~", 0x3C}, {"\x1b[[B", 0x3C},
    {"\x1bOR", 0x3D}, {"\x1b[13~", 0x3D}, {"\x1b[[C", 0x3D},
    {"\x1bOS", 0x3E}, {"\x1b[14~", 0x3E}, {"\x1b[[D", 0x3E},
    // F5: xterm and VT220 alike; the Linux console has its own.
    {"\x1b[15~", 0x3F}, {"\x1b[[E", 0x3F},
    // F6-F10: the same on all three (the VT220 numbering skips 16).
    {"\x1b[17~", 0x40}, {"\x1b[18~", 0x41}, {"\x1b[19~", 0x42}, {"\x1b[20~", 0x43}, {"\x1b[21~", 0x44},
    // Cursor keys, in normal (CSI) and application (SS3) mode.
    {"\x1b[A", 0x48}, {"\x1bOA", 0x48}, {"\x1b[B", 0x50}, {"\x1bOB", 0x50},
    {"\x1b[C", 0x4D}, {"\x1bOC", 0x4D}, {"\x1b[D", 0x4B}, {"\x1bOD", 0x4B},
    // Home and End: xterm, the Linux console and VT220 (1~/4~), rxvt (7~/8~).
    {"\x1b[H", 0x47}, {"\x1bOH", 0x47}, {"\x1b[1~", 0x47}, {"\x1b[7~", 0x47},
    {"\x1b[F", 0x4F}, {"\x1bOF", 0x4F}, {"\x1b[4~", 0x4F}, {"\x1b[8~", 0x4F},
    // Insert, Delete, Page Up, Page Down.
    {"\x1b[2~", 0x52}, {"\x1b[3~", 0x53}, {"\x1b[5~", 0x49}, {"\x1b[6~", 0x51},
    // Alt-D: ESC prefix (either case), or the meta bit on d. The sysop's
    // alone: from a caller E4h is a character (or part of one in UTF-8) and
    // Alt-D means nothing.
    {"\x1b" "d", kScanAltD, true}, {"\x1b" "D", kScanAltD, true}, {"\xe4", kScanAltD, true},
    // Ctrl-@ sends NUL; on DOS it was the extended key 03h. A caller's NUL
    // (a telnet CR NUL the BBS left in) stays the nothing it always was.
    {std::string_view("\0", 1), 0x03, true},
};

constexpr char kEscape = '\x1b';
// Longest unknown CSI sequence taken as one key; longer ones are not keys.
constexpr std::size_t kLongestControlSequence = 16;

// An ESC [ or ESC O sequence the table does not know, taken whole so its
// bytes do not arrive as typed text.
KeyMatch MatchUnknownSequence(std::string_view bytes, std::size_t* length) {
  if (bytes.size() < 2 || bytes[0] != kEscape) return KeyMatch::None;
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return KeyMatch::Partial;
    *length = 3;
    return KeyMatch::Complete;
  }
  if (bytes[1] != '[') return KeyMatch::None;
  for (std::size_t i = 2; i < bytes.size() && i < kLongestControlSequence; ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte >= 0x40 && byte <= 0x7E) {
      *length = i + 1;
      return KeyMatch::Complete;
    }
    if (byte < 0x20 || byte > 0x3F) return KeyMatch::None;
  }
  return bytes.size() < kLongestControlSequence ? KeyMatch::Partial : KeyMatch::None;
}

}  // namespace

KeyMatch MatchKeySequence(std::string_view bytes, DecodedKey* key, std::size_t* length, KeySource source) {
  bool partial = false;
  for (const KeySequence& sequence : kKeySequences) {
    if (sequence.sysop_only && source == KeySource::Caller) continue;
    if (bytes.starts_with(sequence.bytes)) {
      *key = DecodedKey{true, sequence.scan};
      *length = sequence.bytes.size();
      return KeyMatch::Complete;
    }
    if (sequence.bytes.starts_with(bytes)) partial = true;
  }
  if (partial) return KeyMatch::Partial;
  KeyMatch unknown = MatchUnknownSequence(bytes, length);
  if (unknown == KeyMatch::Complete) *key = DecodedKey{true, kScanUnknown};
  return unknown;
}

// One byte from the terminal; complete keys join the queue.
void KeyDecoder::Feed(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  Decode();
}

// Takes every key the waiting bytes complete.
void KeyDecoder::Decode() {
  while (!pending_.empty()) {
    DecodedKey key;
    std::size_t length = 0;
    KeyMatch match = MatchKeySequence(pending_, &key, &length, source_);
    if (match == KeyMatch::Partial) return;
    if (match == KeyMatch::None) {
      // Not a sequence: the first byte is an ordinary key, the rest is looked at again.
      key = DecodedKey{false, static_cast<std::uint8_t>(pending_[0])};
      length = 1;
    }
    keys_.push_back(key);
    pending_.erase(0, length);
  }
}

void KeyDecoder::Expire() {
  for (char c : pending_) keys_.push_back(DecodedKey{false, static_cast<std::uint8_t>(c)});
  pending_.clear();
}

DecodedKey KeyDecoder::TakeKey() {
  if (keys_.empty()) return DecodedKey{};
  DecodedKey key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace console
}  // namespace vantrell
