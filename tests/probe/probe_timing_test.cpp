// The probes' deadlines, address fallbacks and limits on a fake network
// whose clock moves only while every probe waits: what a real network
// would need minutes or a broken name server to show.
#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "probe/service_probe.h"

using namespace vantrell;

namespace {

ProbeSettings Settings() {
  ProbeSettings settings;
  settings.timeout_ms = 9000;
  return settings;
}

TEST(ProbeTiming, ALookupThatNeverAnswersTimesOutAtTheDeadline) {
  FakeProbeNetwork network;
  network.names["broken.example.org"] = {LookupOutcome::Failed, {}};
  std::vector<ProbeResult> results =
      ProbeServices({{"telnet", "slow.example.org", 23}, {"telnet", "broken.example.org", 23}}, Settings(), network);
  EXPECT_EQ(results[0].status, ProbeStatus::TimedOut);
  EXPECT_EQ(results[0].elapsed_ms, 9000u);
  EXPECT_EQ(results[1].status, ProbeStatus::Unreachable);
  EXPECT_EQ(results[1].elapsed_ms, 0u);
  EXPECT_TRUE(network.attempts.empty());
}

TEST(ProbeTiming, EachAddressOfANameGetsItsShareOfTheTime) {
  FakeProbeNetwork network;
  network.names["bbs.example.org"] = {LookupOutcome::Found, {"2001:db8::7", "192.0.2.7"}};
  network.peers["2001:db8::7"] = {ConnectOutcome::Pending};
  network.peers["192.0.2.7"] = {ConnectOutcome::Connected, "Mystic BBS v1.10 A38 for Linux\r\n"};
  ProbeResult result = ProbeServices({{"telnet", "bbs.example.org", 23}}, Settings(), network).front();
  EXPECT_EQ(result.status, ProbeStatus::Online);
  EXPECT_EQ(result.address, "192.0.2.7");
  EXPECT_EQ(result.software, "Mystic");
  EXPECT_EQ(network.attempts, (std::vector<std::string>{"2001:db8::7", "192.0.2.7"}));
  EXPECT_EQ(network.attempt_started["192.0.2.7"], 4500u);  // half of the time went to the first

  // The most telling failure of a name's addresses is the one kept.
  network.names["gone.example.org"] = {LookupOutcome::Found, {"192.0.2.8", "192.0.2.9", "192.0.2.10"}};
  network.peers["192.0.2.8"] = {ConnectOutcome::Unreachable};
  network.peers["192.0.2.10"] = {ConnectOutcome::Unreachable};
  result = ProbeServices({{"telnet", "gone.example.org", 23}}, Settings(), network).front();
  EXPECT_EQ(result.status, ProbeStatus::Refused);  // 192.0.2.9 refused
}

TEST(ProbeTiming, QuietAndNudgeAndTheJobsLimit) {
  FakeProbeNetwork network;
  std::vector<ProbeTarget> targets;
  for (int i = 0; i < 10; ++i) {
    const std::string address = "192.0.2." + std::to_string(i);
    network.names["b" + std::to_string(i) + ".example.org"] = {LookupOutcome::Found, {address}};
    // Half greet and stay connected, half stay silent.
    network.peers[address] = {ConnectOutcome::Connected, i % 2 == 0 ? "Welcome\r\n" : "", false};
    targets.push_back({"telnet", "b" + std::to_string(i) + ".example.org", 23});
  }
  ProbeSettings settings = Settings();
  settings.jobs = 3;
  std::vector<ProbeResult> results = ProbeServices(targets, settings, network);
  EXPECT_LE(network.most_open, 3);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(results[i].status, i % 2 == 0 ? ProbeStatus::Online : ProbeStatus::Silent) << i;
    // A greeting ends once quiet for 2 s; a silent board holds out to the deadline.
    EXPECT_EQ(results[i].elapsed_ms, i % 2 == 0 ? 2000u : 9000u) << i;
    // The silent ones were nudged once with a telnet no-operation.
    EXPECT_EQ(network.received["192.0.2." + std::to_string(i)], i % 2 == 0 ? "" : "\xFF\xF1") << i;
  }
}

}  // namespace
