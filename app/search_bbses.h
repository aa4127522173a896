// The S command: every entry whose chosen field begins with a search text.
#pragma once

#include <string_view>

namespace vantrell {
inline namespace app {

void SearchBbses();
// The match rule: the field begins with text, without regard to case.
bool FieldBeginsWith(std::string_view field, std::string_view text);

}  // namespace app
}  // namespace vantrell
