// The message an announcement hands to a message base writer, whatever the
// base's format: who it is from and to, its subject, its text lines.
#pragma once

#include <vector>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace msgbase {

struct OutgoingMessage {
  BoundedText<35> WhoFrom;
  BoundedText<35> WhoTo;
  BoundedText<72> Subject;
  // The writing program and its version, for bases that record it.
  BoundedText<40> Program;
  // Each line ends in CR unless it was cut at its maximum; the lines carry no
  // other separator.
  std::vector<BoundedText<80>> Lines;
  // Echomail from a system with a network address: the MSGID text (the
  // address, a space, a serial in hex) and the origin address. Empty, the
  // message is posted without them.
  BoundedText<100> MsgId;
  BoundedText<100> OriginAddress;
};

}  // namespace msgbase
}  // namespace vantrell
