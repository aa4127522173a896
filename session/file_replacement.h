// The one way a whole file is rewritten: the new contents go into a file
// beside it, which is made durable and then renamed over it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/files.h"

namespace vantrell {
inline namespace session {

// Writes the bytes into file (newly created under temporary), makes them
// durable (fdatasync) and closes it, renames temporary over target and makes
// the directory durable, so target is always either the old file or the new
// one, after a kill or a power cut too. A failure up to the rename removes
// temporary and leaves target as it was; a failure of the directory's sync
// comes after target was replaced. Returns 0 or the DOS error number.
int CommitReplacement(File& file, std::string_view temporary, std::string_view target, const void* data,
                      std::size_t size);

}  // namespace session
}  // namespace vantrell
