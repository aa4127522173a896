// The version of the door and its tools: what --version prints, and the
// version the build gives the Debian package (it reads the line below).
#pragma once

#include <string_view>

namespace vantrell {
inline namespace session {

inline constexpr std::string_view kVersion = "2.0";

}  // namespace session
}  // namespace vantrell
