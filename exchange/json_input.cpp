#include "exchange/json_input.h"

namespace vantrell {
inline namespace exchange {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown from the parser's callback at the first level too many.
struct TooDeep {};

}  // namespace

std::string ParseJsonInput(std::string_view text, int max_levels, EntryObject& value) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // The callback sees each array or object open at the depth of its parent.
  auto bounded = [max_levels](int depth, EntryObject::parse_event_t event, EntryObject&) {
    const bool opens = event == EntryObject::parse_event_t::object_start ||
                       event == EntryObject::parse_event_t::array_start;
    if (opens && depth >= max_levels) throw TooDeep{};
    return true;
  };
  try {
    value = EntryObject::parse(text.begin(), text.end(), bounded);
  } catch (const TooDeep&) {
    value = EntryObject();
    return "nested deeper than " + std::to_string(max_levels) + " levels";
  } catch (const EntryObject::exception& error) {
    // A syntax error, or a number too large for any type (out_of_range).
    std::string what = error.what();
    // The library's own tag in front of the message says nothing to a sysop.
    if (std::size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
    value = EntryObject();
    return "not JSON: " + what;
  }
  return {};
}

}  // namespace exchange
}  // namespace vantrell
