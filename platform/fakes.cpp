#include <algorithm>

#include "platform/fakes.h"
#include "platform/connection.h"
#include "platform/terminal.h"

namespace vantrell {
inline namespace platform {

std::size_t FakeConnection::SendBlock(const char* data, std::size_t size) {
  ++send_block_calls;
  std::size_t taken = block_limit > 0 ? std::min(size, block_limit) : size;
  sent.append(data, taken);
  if (on_send) on_send(std::string_view(data, taken));
  return taken;
}

bool FakeConnection::SendChar(char c) {
  ++send_char_calls;
  sent.push_back(c);
  if (on_send) on_send(std::string_view(&c, 1));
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

long FakeViewerLink::Send(std::string_view bytes) {
  ++viewer_->sends;
  if (viewer_->gone) return -1;
  std::size_t taken = bytes.size();
  if (viewer_->room >= 0) taken = std::min(taken, static_cast<std::size_t>(viewer_->room));
  if (viewer_->room >= 0) viewer_->room -= static_cast<long>(taken);
  viewer_->received.append(bytes.substr(0, taken));
  return static_cast<long>(taken);
}

long FakeViewerLink::Receive(char* buffer, std::size_t size) {
  if (viewer_->keys.empty()) return viewer_->gone ? -1 : 0;
  std::size_t taken = std::min(size, viewer_->keys.size());
  viewer_->keys.copy(buffer, taken);
  viewer_->keys.erase(0, taken);
  return static_cast<long>(taken);
}

std::shared_ptr<FakeViewer> FakeSpySocket::Connect() {
  auto viewer = std::make_shared<FakeViewer>();
  waiting.push_back(viewer);
  return viewer;
}

std::unique_ptr<ViewerLink> FakeSpyListener::Accept() {
  if (socket_->waiting.empty()) return nullptr;
  auto link = std::make_unique<FakeViewerLink>(socket_->waiting.front());
  socket_->waiting.pop_front();
  return link;
}

void FakeSpyListener::PublishStatus(std::string_view text) {
  socket_->status = std::string(text);
  ++socket_->publishes;
}

}  // namespace platform
}  // namespace vantrell
