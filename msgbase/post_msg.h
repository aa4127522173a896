// Appends one message to the Hudson message base under its shared lock.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "msgbase/msg_header.h"
#include "session/bounded_text.h"

namespace vantrell {
inline namespace msgbase {

extern MsgHdrRecord PostHeader;
// Lines 0 to 210; line 0 is PostMsg's identification line.
extern std::array<BoundedText<80>, 211> PostText;

// Appends PostText[0..LineCount] (line 0 set here, at most 210 lines) as one
// message with PostHeader to the base in BaseDir, under its lock. Results:
// 0 posted; 1 the host keeps no Hudson base; 2-6 the file concerned (MSGINFO,
// MSGIDX, MSGHDR, MSGTXT, MSGTOIDX) is missing, failed, disagrees with
// MSGINFO's counts, or is at a 16-bit limit; 7 lock refused; 8 board outside
// 1-200. The text, header and indexes are made durable before MSGINFO.BBS
// counts the message, so a crash at any moment leaves the base as it was or
// with the message whole; what such a crash left past the counts is cut back
// by the next post. A failure part-way puts the base back as it was;
// failures to open or close end the door.
std::uint16_t PostMsg(std::uint16_t LineCount, std::string_view BaseDir);

}  // namespace msgbase
}  // namespace vantrell
