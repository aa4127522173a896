// Test doubles of the platform seams: a clock that moves only when told to, a
// connection and a terminal that record what the door sent and hand out
// queued input. Kept apart from the seams' own headers so that production
// code never sees them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/terminal.h"

namespace vantrell::inline platform {

// A clock that moves only when told to, or when the door sleeps or waits.
class FakeClock : public Clock {
 public:
  explicit FakeClock(TimeOfDay start = TimeOfDay{1994, 1, 8, 12, 0, 0, 0});
  TimeOfDay Now() override;
  void Sleep(unsigned ms) override { Advance(ms); }
  bool WaitReadable(std::span<const int>, unsigned ms) override;
  void Advance(std::uint64_t ms);
  void Set(TimeOfDay time);
  std::uint64_t SleptMs() const { return slept_ms_; }
  // When set, a wait returns at once as readable (input is queued in a fake).
  bool input_ready = false;

 private:
  std::uint64_t ms_of_day_;  // milliseconds since midnight of the start day
  TimeOfDay start_;
  std::uint64_t slept_ms_ = 0;
};

// A connection for tests: records what was sent, hands out queued input.
class FakeConnection : public Connection {
 public:
  std::size_t SendBlock(const char* data, std::size_t size) override;
  bool SendChar(char c) override;
  bool CharAvail() override { return !input.empty(); }
  int ReadChar() override;
  bool Carrier() override { return carrier; }
  bool OutputEmpty() override { return true; }
  bool Flush(unsigned) override { return true; }
  void SetFlowControl() override { ++flow_control_requests; }
  int WaitDescriptor() const override { return -1; }
  void Release() override {}

  std::string sent;            // every byte the door sent
  std::string input;           // bytes still to be received
  bool carrier = true;
  std::size_t block_limit = 0; // >0: SendBlock takes at most this many per offer
  int send_block_calls = 0;
  int send_char_calls = 0;
  int flow_control_requests = 0;
};

// A terminal for tests: records what was drawn, hands out queued key bytes.
class FakeTerminal : public LocalTerminal {
 public:
  void Write(std::string_view bytes) override { drawn.append(bytes); }
  bool ByteAvail() override { return !keys.empty(); }
  int ReadByte() override;
  int InputDescriptor() const override { return -1; }
  bool Utf8() const override { return utf8; }
  void Restore() override { restored = true; }

  std::string drawn;
  std::string keys;
  bool utf8 = true;
  bool restored = false;
};

}  // namespace vantrell::platform
