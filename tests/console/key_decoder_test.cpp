/*
 * Checks how a stream of terminal bytes is turned into DOS keys, each either an ordinary character
 * or an extended scan code. Bytes go in through Feed one at a time; Pending tells that a sequence
 * has begun but not ended, and Expire gives up on it and hands out its bytes as ordinary keys.
 * Finished keys queue up and are taken with TakeKey while HasKey is true. Decode runs those steps
 * in that order for the table of cases, and the last test looks at the state in the middle of a
 * sequence.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrell;

void PrintTo(const DecodedKey& key, std::ostream* out) {
  *out << (key.extended ? "ext " : "key ") << static_cast<int>(key.code);
}

namespace {

DecodedKey Ext(std::uint8_t scan) { return DecodedKey{true, scan}; }
// The cast keeps a byte above 7F in the range 0 to 255 where char is signed.
DecodedKey Key(char c) { return DecodedKey{false, static_cast<std::uint8_t>(c)}; }

// Feeds the bytes one at a time, as a slow terminal line would, then lets a
// partial sequence time out.
std::vector<DecodedKey> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c));
  if (decoder.Pending()) decoder.Expire();
  std::vector<DecodedKey> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<DecodedKey> keys;
};

TEST(KeyDecoder, TerminalSequencesBecomeDosKeys) {
  // Three outcomes matter for unfamiliar input. A complete but unknown sequence becomes one
  // kScanUnknown, so none of its characters pass as typed text. A sequence that stalls or is
  // broken by a control byte gives back all its bytes. Alt-D is ESC with either case of the
  // letter, or the letter with its high bit set: 64 + 80 = E4 hex.
  const std::vector<DecodeCase> cases = {
      {"ordinary text", "aZ1 \r", {Key('a'), Key('Z'), Key('1'), Key(' '), Key('\r')}},
      {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
      {"F1-F4 VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
      {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(0x3F), Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44)}},
      {"cursor keys, both modes", "\x1b[A\x1bOB\x1b[C\x1bOD", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
      {"editing keys", "\x1b[H\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(0x47), Ext(0x4F), Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
      {"Alt-D three ways", "\x1b" "d\x1b" "D\xe4", {Ext(0x20), Ext(0x20), Ext(0x20)}},
      {"lone ESC after the wait", "\x1b", {Key('\x1b')}},
      {"ESC then a letter that is no key", "\x1bx", {Key('\x1b'), Key('x')}},
      {"ESC ESC then a key", "\x1b\x1b[A", {Key('\x1b'), Ext(0x48)}},
      {"a stalled sequence gives its bytes", "\x1b[1", {Key('\x1b'), Key('['), Key('1')}},
      {"unknown CSI is swallowed whole", "\x1b[1;5Ax", {Ext(kScanUnknown), Key('x')}},
      {"unknown SS3 is swallowed whole", "\x1bOzx", {Ext(kScanUnknown), Key('x')}},
      {"CSI broken by a control byte", "\x1b[1\r", {Key('\x1b'), Key('['), Key('1'), Key('\r')}},
      {"NUL is Ctrl-@", std::string("\0", 1), {Ext(0x03)}},
      {"backspace and DEL stay ordinary", "\x08\x7f", {Key('\x08'), Key('\x7f')}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, PartialUntilTheSequenceEnds) {
  KeyDecoder decoder;
  for (char c : std::string("\x1b[1")) decoder.Feed(static_cast<std::uint8_t>(c));
  // ESC [ 1 can still grow into several keys, so there is none yet. With 5 and ~ it becomes F5,
  // scan code 3F; the stalled case in the table expires the same three bytes into three keys.
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('5');
  decoder.Feed('~');
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.TakeKey(), Ext(0x3F));
}

}  // namespace
