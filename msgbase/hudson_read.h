// Reads the messages of one board of a Hudson message base after a given
// number, under the shared hold of the byte its posters lock, and only what
// MSGINFO.BBS counts, so a post under way or a crash's leftover is never seen.
#pragma once

#include <cstdint>
#include <string_view>

#include "msgbase/stored_message.h"

namespace vantrell {
inline namespace msgbase {

// The messages of board (1-200) in the base in base_dir (ending in its
// separator) that the request asks for. A message whose records disagree is
// passed over as a problem; a missing or unreadable file, counts the files
// cannot hold, or a lock that stays held is the batch's error.
MessageBatch ReadHudsonMessages(std::string_view base_dir, std::uint8_t board, const ReadRequest& request);

}  // namespace msgbase
}  // namespace vantrell
