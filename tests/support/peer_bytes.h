// The far end of a real connection in a test: what the door sent, read back.
#pragma once

#include <cstddef>
#include <string>

namespace vantrell {
inline namespace test_support {

// Reads from fd until count bytes have come or a read waits 2 s in vain.
std::string ReadBytes(int fd, std::size_t count);

}  // namespace test_support
}  // namespace vantrell
