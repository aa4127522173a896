// Internet addresses written as text, as a sysop or a caller types them.
#pragma once

#include <string_view>

namespace vantrell {
inline namespace platform {

// True when the text is an IPv4 address in dotted decimal or an IPv6
// address (without brackets), as inet_pton reads them.
bool IsIpAddress(std::string_view text);

}  // namespace platform
}  // namespace vantrell
