// Facts about the system the door runs on, for the start-up banner.
#pragma once

#include <string>

namespace vantrell {
inline namespace platform {

// The kernel release as uname reports it ("6.1.0-18-amd64"); empty when unknown.
std::string KernelRelease();

}  // namespace platform
}  // namespace vantrell
