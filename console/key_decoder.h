// Turns the bytes a terminal sends for its keys into the DOS keyboard's form:
// ordinary keys as their character, extended keys (function, cursor and
// editing keys, Alt-D) as a scan code. Pure: bytes in, keys out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace console {

struct DecodedKey {
  bool extended = false;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Scan codes the door acts on or names in its tables.
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanAltD = 0x20;
// A terminal sequence the table does not know: extended, so it is swallowed.
constexpr std::uint8_t kScanUnknown = 0x00;

enum class KeyMatch { Complete, Partial, None };

// Whose keys: the sysop's keyboard knows every sequence of the table; a
// caller's terminal the cursor, function and editing keys only.
enum class KeySource { SysopKeyboard, Caller };

// Matches the start of bytes against the key sequences. Complete: *key and
// *length (bytes used) are set; Partial: bytes could still become a key.
KeyMatch MatchKeySequence(std::string_view bytes, DecodedKey* key, std::size_t* length,
                          KeySource source = KeySource::SysopKeyboard);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeySource source = KeySource::SysopKeyboard) : source_(source) {}
  // One byte from the terminal; the keys it completes join the queue.
  void Feed(std::uint8_t byte);
  // A partial sequence is waiting for more bytes.
  bool Pending() const { return !pending_.empty(); }
  // No more bytes came in time: what is waiting counts as ordinary keys
  // (a lone ESC is the ESC key).
  void Expire();
  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key (a blank one when none is queued).
  DecodedKey TakeKey();
  // Keys decoded and not taken yet.
  std::size_t QueuedKeys() const { return keys_.size(); }

 private:
  void Decode();

  KeySource source_;
  std::string pending_;
  std::deque<DecodedKey> keys_;
};

}  // namespace console
}  // namespace vantrell
