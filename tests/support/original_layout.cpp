/*
 * Splits a line into nine quoted fields with one anchored regular expression.
 */
#include "tests/support/original_layout.h"

#include <regex>

namespace vantrell {
inline namespace test_support {

std::vector<std::string> OriginalLayoutFields(const std::string& line) {
  // No field may hold a quote, and the seventh must be exactly three letters, each Y or N.
  static const std::regex layout(
      R"re(^"([^"]*)","([^"]*)","([^"]*)","([^"]*)","([^"]*)","([^"]*)","([YN]{3})","([^"]*)","([^"]*)";)re");
  std::smatch match;
  if (!std::regex_search(line, match, layout)) return {};
  // Entry 0 is the whole match.
  return {match.begin() + 1, match.end()};
}

}  // namespace test_support
}  // namespace vantrell
