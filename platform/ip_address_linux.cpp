#include "platform/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace vantrell {
inline namespace platform {

bool IsIpAddress(std::string_view text) {
  // Longer than any address's text: not one, and no copy to make.
  if (text.size() > INET6_ADDRSTRLEN) return false;
  const std::string copy(text);
  in6_addr address6{};
  in_addr address4{};
  return inet_pton(AF_INET, copy.c_str(), &address4) == 1 || inet_pton(AF_INET6, copy.c_str(), &address6) == 1;
}

}  // namespace platform
}  // namespace vantrell
