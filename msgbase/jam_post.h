// Posts one message into a JAM message area under the area's lock, in an
// order that a crash at any moment cannot break: the text, then the header,
// then the index record, and the base header's counters last, each made
// durable before the next is written.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/outgoing_message.h"

namespace vantrell {
inline namespace msgbase {

struct JamArea {
  std::string base;            // the path of the four files without their extension
  bool echoed = false;         // a conference area: type echo, and the tosser is told
  bool may_create = false;     // a missing area is created
  std::string echomail_list;   // echoed areas: the file the tosser reads for areas to scan
};

enum JamPostResult : std::uint16_t {
  kJamPosted = 0,
  kJamNoArea = 1,      // the area is not there and may not be created
  kJamRefused = 2,     // not a JAM area, or its files disagree; nothing was touched
  kJamUnreadable = 3,  // a file could not be opened or read; nothing was touched
  kJamWriteFailed = 4, // a write failed part-way; the files were put back
  kJamFull = 5,        // a number or an offset would pass 32 bits
  kJamLockRefused = 7,
};

// Appends the message to the area; every outcome but kJamPosted leaves the
// area's files as they were (bar the cut-back of a crash's leftovers) and
// says why in the debug log.
std::uint16_t PostJamMsg(const OutgoingMessage& message, const JamArea& area);

}  // namespace msgbase
}  // namespace vantrell
