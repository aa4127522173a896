#include <algorithm>

#include "platform/fakes.h"
#include "platform/connection.h"
#include "platform/terminal.h"

namespace vantrell {
inline namespace platform {

std::size_t FakeConnection::SendBlock(const char* data, std::size_t size) {
  ++send_block_calls;
  // With block_limit 4, an offer of 10 bytes takes 4, and the caller has to offer the other 6
  // again; 0 means no limit.
  std::size_t taken = block_limit > 0 ? std::min(size, block_limit) : size;
  sent.append(data, taken);
  // Runs after the append, so the callback finds these bytes already in sent, and it may queue a
  // reply in input.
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
  // Without the cast, a byte 0xFF could come out as -1 and look like empty input.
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
  // A negative room means no limit and must not reach the cast, where it would turn into a huge
  // size. With room 5, an offer of 8 takes 5 and leaves 0, so the next Send returns 0 rather than
  // -1.
  if (viewer_->room >= 0) taken = std::min(taken, static_cast<std::size_t>(viewer_->room));
  if (viewer_->room >= 0) viewer_->room -= static_cast<long>(taken);
  viewer_->received.append(bytes.substr(0, taken));
  return static_cast<long>(taken);
}

long FakeViewerLink::Receive(char* buffer, std::size_t size) {
  // Keys queued before the viewer left are still delivered; -1 comes only once they are used up.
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

void FakeProbeNetwork::StartLookup(std::uint64_t id, const std::string& host, int) {
  auto found = names.find(host);
  if (found == names.end()) return;
  LookupAnswer answer{id, found->second.outcome, {}, found->second.outcome == LookupOutcome::Found ? "" : "no"};
  for (const std::string& text : found->second.addresses) answer.addresses.push_back({text, text});
  answers_.push_back(std::move(answer));
}

int FakeProbeNetwork::StartConnect(const NetAddress& address, ConnectOutcome* outcome, std::string* error) {
  attempts.push_back(address.text);
  attempt_started[address.text] = now_ms;
  auto peer = peers.find(address.text);
  // Even a peer set to Connected starts as Pending here, so the caller has to go through
  // FinishConnect. Refused attempts are recorded above but get no handle.
  if (peer == peers.end() || (peer->second.outcome != ConnectOutcome::Connected &&
                              peer->second.outcome != ConnectOutcome::Pending)) {
    *outcome = peer == peers.end() ? ConnectOutcome::Refused : peer->second.outcome;
    *error = "refused by the fake";
    return -1;
  }
  *outcome = ConnectOutcome::Pending;
  open_[next_handle_] = Open{address.text};
  most_open = std::max(most_open, static_cast<int>(open_.size()));
  return next_handle_++;
}

ConnectOutcome FakeProbeNetwork::FinishConnect(int handle, std::string*) {
  Open& open = open_.at(handle);
  if (peers.at(open.address).outcome == ConnectOutcome::Pending) return ConnectOutcome::Pending;
  open.connected = true;
  return ConnectOutcome::Connected;
}

long FakeProbeNetwork::Send(int handle, std::string_view bytes) {
  received[open_.at(handle).address] += bytes;
  return static_cast<long>(bytes.size());
}

long FakeProbeNetwork::Receive(int handle, char* buffer, std::size_t size) {
  Open& open = open_.at(handle);
  const Peer& peer = peers.at(open.address);
  // A greeting of 10 bytes read with size 4 arrives as 4, 4 and 2; after that comes 0 if the peer
  // closes, or kReceiveNothing if it stays open.
  if (open.sent < peer.greeting.size()) {
    std::size_t count = std::min(size, peer.greeting.size() - open.sent);
    std::copy_n(peer.greeting.data() + open.sent, count, buffer);
    open.sent += count;
    return static_cast<long>(count);
  }
  return peer.closes ? 0 : kReceiveNothing;
}

void FakeProbeNetwork::Close(int handle) { open_.erase(handle); }

void FakeProbeNetwork::Wait(std::span<const NetWatch> watches, unsigned ms, std::vector<int>* ready,
                            std::vector<LookupAnswer>* answers) {
  for (LookupAnswer& answer : answers_) answers->push_back(std::move(answer));
  // Must be read before the clear, or delivered answers would not keep the clock still.
  const bool answered = !answers_.empty();
  answers_.clear();
  for (const NetWatch& watch : watches) {
    auto open = open_.find(watch.handle);
    if (open == open_.end()) continue;
    const Peer& peer = peers.at(open->second.address);
    // A peer that closes stays readable after its greeting, so the caller gets to read the 0.
    const bool moves = watch.writable ? peer.outcome != ConnectOutcome::Pending
                                      : open->second.sent < peer.greeting.size() || peer.closes;
    if (moves) ready->push_back(watch.handle);
  }
  if (!answered && ready->empty()) now_ms += ms;  // nothing happens until the time is up
}

}  // namespace platform
}  // namespace vantrell
