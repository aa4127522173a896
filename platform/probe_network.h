// The network side of probing many boards at once: name lookups that never
// hold up the other probes, connections that never block, and the one wait
// over all of them. The probing logic above sees handles and bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell {
inline namespace platform {

// One address a name stands for.
struct NetAddress {
  std::string socket_address;  // the socket layer's own bytes, opaque above this folder
  std::string text;            // printable: 192.0.2.7 or 2001:db8::7
};

enum class LookupOutcome { Found, NoSuchHost, Failed };

// A finished lookup, named by the id it was started with.
struct LookupAnswer {
  std::uint64_t id = 0;
  LookupOutcome outcome = LookupOutcome::Failed;
  std::vector<NetAddress> addresses;  // in the resolver's order of preference
  std::string error;                  // the resolver's reason when nothing was found
};

enum class ConnectOutcome { Pending, Connected, Refused, Unreachable, TimedOut, Failed };

// A handle the wait watches: for the end of a connection attempt (writable)
// or for bytes (readable).
struct NetWatch {
  int handle = -1;
  bool writable = false;
};

// What Receive returns beside a count of bytes (0 means the peer closed).
inline constexpr long kReceiveNothing = -1;  // nothing has come yet
inline constexpr long kReceiveBroken = -2;   // reset or another failure

class ProbeNetwork {
 public:
  virtual ~ProbeNetwork() = default;
  // Milliseconds on a clock that never goes back.
  virtual std::uint64_t NowMs() = 0;
  // Starts looking up host for port; the answer comes out of Wait. A name
  // under .invalid is answered at once as not existing, and an address
  // written as digits without asking anyone.
  virtual void StartLookup(std::uint64_t id, const std::string& host, int port) = 0;
  // Starts a connection: the handle (then *outcome is Pending or Connected),
  // or -1 with *outcome saying why.
  virtual int StartConnect(const NetAddress& address, ConnectOutcome* outcome, std::string* error) = 0;
  // How a pending connection ended, once Wait found its handle ready.
  virtual ConnectOutcome FinishConnect(int handle, std::string* error) = 0;
  // Bytes sent (never waits; fewer or -1 when the peer does not take them).
  virtual long Send(int handle, std::string_view bytes) = 0;
  // At most size bytes: a count, 0 when the peer closed, kReceiveNothing or
  // kReceiveBroken.
  virtual long Receive(int handle, char* buffer, std::size_t size) = 0;
  virtual void Close(int handle) = 0;
  // Blocks until a watched handle is ready, a lookup finished, or ms passed;
  // appends the ready handles and the finished lookups.
  virtual void Wait(std::span<const NetWatch> watches, unsigned ms, std::vector<int>* ready,
                    std::vector<LookupAnswer>* answers) = 0;
};

// The system's network: lookups through getaddrinfo on a pool of at most
// lookup_threads threads, so a slow name server holds up only its own names.
std::unique_ptr<ProbeNetwork> SystemProbeNetwork(int lookup_threads);

// True for a host name under the reserved top-level name .invalid.
bool UnderInvalid(std::string_view host);

}  // namespace platform
}  // namespace vantrell
