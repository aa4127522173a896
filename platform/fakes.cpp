#include <algorithm>

#include "platform/fakes.h"
#include "platform/connection.h"
#include "platform/terminal.h"

namespace vantrell::inline platform {

std::size_t FakeConnection::SendBlock(const char* data, std::size_t size) {
  ++send_block_calls;
  std::size_t taken = block_limit > 0 ? std::min(size, block_limit) : size;
  sent.append(data, taken);
  return taken;
}

bool FakeConnection::SendChar(char c) {
  ++send_char_calls;
  sent.push_back(c);
  return true;
}

int FakeConnection::ReadChar() {
  if (input.empty()) return -1;
  unsigned char c = static_cast<unsigned char>(input.front());
  input.erase(0, 1);
  return c;
}

int FakeTerminal::ReadByte() {
  if (keys.empty()) return -1;
  unsigned char c = static_cast<unsigned char>(keys.front());
  keys.erase(0, 1);
  return c;
}

}  // namespace vantrell::platform
