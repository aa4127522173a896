/*
 * Helpers for reading messages back: they fetch exact byte ranges, view a string as raw bytes, and
 * take kludge lines and MSGID texts apart. They keep no state between calls and work only on what
 * the caller passes in.
 */
#include "msgbase/stored_message.h"

namespace vantrell {
inline namespace msgbase {

void SplitKludges(std::string& text, std::vector<std::string>& kludges) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    // CR LF is stepped over as one line end; otherwise the LF of a removed kludge line would stay
    // behind in the text as an empty line.
    if (end != std::string::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    const std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
    if (!line.empty() && line.front() == '\x01')
      kludges.emplace_back(line.substr(1));
    else
      kept.append(text, at, next - at);
    at = next;
  }
  text = std::move(kept);
}

bool ReadBytesAt(File& file, std::uint64_t offset, std::size_t size, std::string* out) {
  out->resize(size);
  std::size_t got = 0;
  return file.ReadAt(offset, out->data(), size, &got) == 0 && got == size;
}

// The span points into text, so it holds only while that string lives unchanged.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string MsgIdAddress(std::string_view msgid) {
  const std::size_t start = msgid.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view address = msgid.substr(start);
  address = address.substr(0, address.find(' '));
  return std::string(address.substr(0, address.find('@')));
}

}  // namespace msgbase
}  // namespace vantrell
