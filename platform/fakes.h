// Test doubles of the platform seams: a clock that moves only when told to, a
// connection and a terminal that record what the door sent and hand out
// queued input. Kept apart from the seams' own headers so that production
// code never sees them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/probe_network.h"
#include "platform/spy_socket.h"
#include "platform/terminal.h"

namespace vantrell {
inline namespace platform {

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
  bool HangUpWakesWait() const override { return hang_up_wakes; }
  void Release() override {}

  std::string sent;            // every byte the door sent
  bool hang_up_wakes = false;  // a socket or pty rather than a serial line
  std::string input;           // bytes still to be received
  bool carrier = true;
  std::size_t block_limit = 0; // >0: SendBlock takes at most this many per offer
  int send_block_calls = 0;
  int send_char_calls = 0;
  int flow_control_requests = 0;
  // Sees every byte as it is taken (a terminal model answers through input).
  std::function<void(std::string_view)> on_send;
};

// A terminal for tests: records what was drawn, hands out queued key bytes.
class FakeTerminal : public LocalTerminal {
 public:
  void Write(std::string_view bytes) override { drawn.append(bytes); }
  bool ByteAvail() override { return !keys.empty(); }
  int ReadByte() override;
  int InputDescriptor() const override { return -1; }
  bool Utf8() const override { return utf8; }
  bool CharsetKnown() const override { return charset_known; }
  void SetUtf8(bool value) override { utf8 = value; }
  void Restore() override { restored = true; }

  std::string drawn;
  std::string keys;
  bool utf8 = true;
  bool charset_known = true;
  bool restored = false;
};

// One viewer of a fake spy socket, shared between the test and the door's
// end of it (which the door may drop at any time).
struct FakeViewer {
  std::string received;  // every byte the door sent it
  std::string keys;      // bytes still to reach the door
  long room = -1;        // bytes it still takes before it is full; -1: no limit
  bool gone = false;     // the viewer has left
  int sends = 0;         // Send calls, taken or not
  bool dropped = false;  // the door let go of it
};

class FakeViewerLink : public ViewerLink {
 public:
  explicit FakeViewerLink(std::shared_ptr<FakeViewer> viewer) : viewer_(std::move(viewer)) {}
  ~FakeViewerLink() override { viewer_->dropped = true; }
  long Send(std::string_view bytes) override;
  long Receive(char* buffer, std::size_t size) override;
  int Descriptor() const override { return -1; }

 private:
  std::shared_ptr<FakeViewer> viewer_;
};

// The listening side of a fake spy socket: viewers wait until the door takes them.
struct FakeSpySocket {
  std::deque<std::shared_ptr<FakeViewer>> waiting;
  std::string status;       // the last status published
  int publishes = 0;
  bool removed = false;     // the door dropped its listener
  // A new viewer that connects; the door takes it at its next look.
  std::shared_ptr<FakeViewer> Connect();
};

class FakeSpyListener : public SpyListener {
 public:
  explicit FakeSpyListener(std::shared_ptr<FakeSpySocket> socket) : socket_(std::move(socket)) {}
  ~FakeSpyListener() override { socket_->removed = true; }
  std::unique_ptr<ViewerLink> Accept() override;
  int Descriptor() const override { return -1; }
  void PublishStatus(std::string_view text) override;

 private:
  std::shared_ptr<FakeSpySocket> socket_;
};

// A network for probes on a clock of its own that moves only when every
// probe waits: names, addresses and what each address does are set by the
// test; a name it does not know is never answered, so its lookup hangs.
class FakeProbeNetwork : public ProbeNetwork {
 public:
  struct Name {
    LookupOutcome outcome = LookupOutcome::Found;
    std::vector<std::string> addresses;  // their texts
  };
  struct Peer {
    ConnectOutcome outcome = ConnectOutcome::Connected;  // Pending: the attempt never ends
    std::string greeting;                                // sent at once after the connection
    bool closes = true;                                  // closes after the greeting
  };
  std::map<std::string, Name> names;
  std::map<std::string, Peer> peers;  // by address text; an unknown one refuses

  std::uint64_t NowMs() override { return now_ms; }
  void StartLookup(std::uint64_t id, const std::string& host, int port) override;
  int StartConnect(const NetAddress& address, ConnectOutcome* outcome, std::string* error) override;
  ConnectOutcome FinishConnect(int handle, std::string* error) override;
  long Send(int handle, std::string_view bytes) override;
  long Receive(int handle, char* buffer, std::size_t size) override;
  void Close(int handle) override;
  void Wait(std::span<const NetWatch> watches, unsigned ms, std::vector<int>* ready,
            std::vector<LookupAnswer>* answers) override;

  std::uint64_t now_ms = 0;
  int most_open = 0;                      // connections open at once, at most
  std::vector<std::string> attempts;      // addresses in the order they were tried
  std::map<std::string, std::uint64_t> attempt_started;  // by address, the clock when tried
  std::map<std::string, std::string> received;           // by address, what the probes sent

 private:
  struct Open {
    std::string address;
    bool connected = false;
    std::size_t sent = 0;  // of the peer's greeting
  };
  std::map<int, Open> open_;
  std::vector<LookupAnswer> answers_;
  int next_handle_ = 100;
};

}  // namespace platform
}  // namespace vantrell
