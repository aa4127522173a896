// Probing boards' internet services, many at once: each looked up, connected
// to and read as its protocol wants, each bounded in time and in bytes, and
// never two connections at once to one host and port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/probe_network.h"

namespace vantrell {
inline namespace probe {

enum class ProbeStatus {
  Online,       // a greeting came (for a protocol whose greeting is not read: the connection was taken)
  Silent,       // connected, but the board sent no text
  Refused,      // nothing listens on the port
  TimedOut,     // no connection within the time
  NoSuchHost,   // the name does not exist
  Unreachable,  // the network, the address or the name server failed otherwise
};
// The status as the list's entries and the tool write it: "online", "silent",
// "refused", "timeout", "no-such-host", "unreachable".
std::string_view StatusName(ProbeStatus status);

struct ProbeTarget {
  std::string protocol;  // telnet and ssh are read; any other: the connection alone
  std::string host;
  int port = 0;
};

struct ProbeSettings {
  int jobs = 32;                // probes at once
  unsigned timeout_ms = 10000;  // for the whole probe of one service, lookup included
  // A greeting is over once the board has sent text and then nothing for
  // this long (a board that closes ends it sooner).
  unsigned quiet_ms = 2000;
  // A telnet board that has sent nothing yet after this long gets one telnet
  // no-operation: some wait for their client's first byte.
  unsigned nudge_ms = 3000;
  // Bytes read from one telnet service at most; a board that sends more is
  // cut off there (its greeting is what came).
  std::size_t byte_bound = 64 * 1024;
};

struct ProbeResult {
  ProbeStatus status = ProbeStatus::TimedOut;
  std::string address;             // the address connected to, or tried last
  std::vector<std::string> lines;  // the greeting's first lines, made safe
  std::string hash;                // of the whole greeting read; empty when none came
  std::string software, version;   // from the table of signatures; empty when unknown
  std::size_t bytes = 0;           // read from the service
  bool cut_off = false;            // the byte bound ended the reading
  std::uint64_t elapsed_ms = 0;
  std::string detail;              // the resolver's or the socket layer's reason for a failure
};

// Probes every target; done, when given, hears of each as it finishes. The
// results stand in the targets' order.
std::vector<ProbeResult> ProbeServices(const std::vector<ProbeTarget>& targets, const ProbeSettings& settings,
                                       ProbeNetwork& network,
                                       const std::function<void(std::size_t, const ProbeResult&)>& done = {});

}  // namespace probe
}  // namespace vantrell
