/*
 * Collects bytes from a descriptor until enough have come, the peer closes or a wait fails; a
 * short result is the only sign of that.
 */
#include "tests/support/peer_bytes.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace vantrell {
inline namespace test_support {

std::string ReadBytes(int fd, std::size_t count) {
  std::string got;
  char buffer[4096];
  while (got.size() < count) {
    pollfd polled{fd, POLLIN, 0};
    if (poll(&polled, 1, 2000) <= 0) break;
    // Never takes more than asked, so later bytes stay for the next call.
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace test_support
}  // namespace vantrell
