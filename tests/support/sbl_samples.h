// Synchronet list messages as Synchronet writes them, for three made-up
// boards and the removal of one: the body of each (its lines ended by LF
// here; SampleBody gives them the CR LF Synchronet writes) and its header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrell {
inline namespace test_support {

struct SblSample {
  std::string_view to, from, subject;
  std::string_view body;  // LF line ends
};

// The three boards' messages and the removal, in that order.
const std::vector<SblSample>& SblSamples();

// A sample body with each line ended by line_end.
std::string SampleBody(const SblSample& sample, std::string_view line_end);

}  // namespace test_support
}  // namespace vantrell
