// Reads the messages of a JAM area after a given number, under the shared
// hold of the byte its writers lock, so a post under way is never seen half
// written; every offset and length the files give is checked before use.
#pragma once

#include <string_view>

#include "msgbase/stored_message.h"

namespace vantrell {
inline namespace msgbase {

// The messages of the area at base (its path without extension) that the
// request asks for. A message whose header or text lies outside the files is
// passed over as a problem; a base header that is not JAM's, a file that
// cannot be read, or a lock that stays held is the batch's error.
MessageBatch ReadJamMessages(std::string_view base, const ReadRequest& request);

}  // namespace msgbase
}  // namespace vantrell
