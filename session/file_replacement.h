// The one way a whole file is rewritten: the new contents go into a file
// beside it, which is synced and then renamed over it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/files.h"

namespace vantrell::inline session {

// Writes the bytes into file (newly created under temporary), syncs and
// closes it, and renames temporary over target, so target is always either
// the old file or the new one. On a failure temporary is removed. Returns 0
// or the DOS error number.
int CommitReplacement(File& file, std::string_view temporary, std::string_view target, const void* data,
                      std::size_t size);

}  // namespace vantrell::session
