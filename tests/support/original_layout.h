// A reader of VANTRELL.DAT's lines written from the original layout alone:
// the tests' own, so a line's nine fields are checked without the door's code.
#pragma once

#include <string>
#include <vector>

namespace vantrell {
inline namespace test_support {

// The nine fields as a reader of the original layout takes them, up to the
// `";` that ends them; empty when the line does not begin so.
std::vector<std::string> OriginalLayoutFields(const std::string& line);

}  // namespace test_support
}  // namespace vantrell
