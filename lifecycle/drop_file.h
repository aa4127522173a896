// Reads DOOR.SYS (three layouts) or DOOR32.SYS into the session.
#pragma once

#include <string_view>

namespace vantrell {
inline namespace lifecycle {

void GetDorinfo(std::string_view path);

// The node a DOOR32.SYS in the directory (or the file --dropfile names) gives
// on line 11 becomes the session's node before anything is logged, so the
// EXITINFO.BBS and drop-file entries of the call carry it. Nothing happens
// with DOOR.SYS, without a drop file, or when line 11 is no node.
void TakeDropFileNode(std::string_view path);

}  // namespace lifecycle
}  // namespace vantrell
