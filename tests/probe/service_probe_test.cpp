// Probes of boards the test starts on 127.0.0.1, through the system's own
// sockets, lookups and wait: each kind of board a list holds.
#include "probe/service_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_boards.h"

using namespace vantrell;

namespace {

const std::string kIac = "\xFF";

// Short times, so that the waits a real board forces stay short too.
ProbeSettings Quick() {
  ProbeSettings settings;
  settings.timeout_ms = 3000;
  settings.quiet_ms = 300;
  settings.nudge_ms = 500;
  return settings;
}

ProbeResult ProbeOne(const std::string& protocol, const std::string& host, int port,
                     const ProbeSettings& settings = Quick()) {
  std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(4);
  return ProbeServices({{protocol, host, port}}, settings, *network).front();
}

// A board that shows nothing until the probe has agreed to send its terminal
// type, sent it, and told where the cursor stands.
void NegotiatingBoard(BoardConnection& board) {
  board.Send("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18\xFF\xFD\x20\xFF\xFD\x1F");
  if (!board.ReadUntil("\xFF\xFB\x18", 2000)) return;
  board.Send("\xFF\xFA\x18\x01\xFF\xF0");
  if (!board.ReadUntil("ANSI\xFF\xF0", 2000)) return;
  board.Send("\r\n\x1b[s\x1b[255B\x1b[255C\x1b[6n\x1b[u");
  if (!board.ReadUntil("R", 2000)) return;
  board.Send("\x1b[2J\x1b[H\x1b[1;36mSynchronet BBS for Linux  Version 3.21\x1b[0m\r\n"
             "Telnet connection from: 127.0.0.1\r\nLogin: ");
  board.ReadUntilClosed(5000);
}

TEST(ProbeServices, ATelnetBoardThatNegotiatesAndAsksForTheCursorIsOnline) {
  LoopbackBoard board(NegotiatingBoard);
  ProbeResult result = ProbeOne("telnet", "127.0.0.1", board.Port());
  EXPECT_EQ(result.status, ProbeStatus::Online) << result.detail;
  EXPECT_EQ(result.lines, (std::vector<std::string>{"Synchronet BBS for Linux Version 3.21",
                                                    "Telnet connection from: 127.0.0.1", "Login:"}));
  EXPECT_EQ(result.software, "Synchronet");
  EXPECT_EQ(result.version, "3.21");
  EXPECT_EQ(result.hash.size(), 64u);
  EXPECT_EQ(result.address, "127.0.0.1");
  std::vector<std::string> transcripts = board.Transcripts();
  ASSERT_EQ(transcripts.size(), 1u);
  // Echo and go-ahead taken, the terminal speed refused, the size given, the
  // cursor in the corner the board pushed it to.
  const std::string& sent = transcripts.front();
  EXPECT_NE(sent.find("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x18\xFF\xFC\x20\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"),
            std::string::npos);
  EXPECT_NE(sent.find("\x1b[25;80R"), std::string::npos);
}

TEST(ProbeServices, EachKindOfFailureHasItsStatus) {
  LoopbackBoard silent([](BoardConnection& board) { board.ReadUntilClosed(10000); });
  LoopbackBoard only_negotiates([](BoardConnection& board) {
    board.Send("\xFF\xFB\x01\xFF\xFB\x03");
    board.ReadUntilClosed(10000);
  });
  LoopbackBoard closes_at_once([](BoardConnection&) {});
  // A board whose backlog is full and that accepts nobody: a connection
  // attempt goes unanswered.
  LoopbackBoard full(LoopbackBoard::Script{}, false, 0);
  LoopbackBoard unused([](BoardConnection&) {});
  std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(4);
  ProbeSettings settings = Quick();
  settings.timeout_ms = 1500;
  const std::vector<ProbeTarget> targets = {
      {"telnet", "127.0.0.1", silent.Port()},
      {"telnet", "127.0.0.1", only_negotiates.Port()},
      {"telnet", "127.0.0.1", closes_at_once.Port()},
      {"telnet", "127.0.0.1", ClosedLoopbackPort()},
      {"telnet", "nowhere.example.invalid", 23},
      {"ssh", "bbs.INVALID.", 22},
  };
  std::vector<ProbeResult> results = ProbeServices(targets, settings, *network);
  EXPECT_EQ(results[0].status, ProbeStatus::Silent);
  EXPECT_EQ(results[1].status, ProbeStatus::Silent);
  EXPECT_EQ(results[2].status, ProbeStatus::Silent);
  EXPECT_TRUE(results[2].hash.empty());
  EXPECT_EQ(results[3].status, ProbeStatus::Refused);
  EXPECT_FALSE(results[3].detail.empty());
  EXPECT_EQ(results[4].status, ProbeStatus::NoSuchHost);
  EXPECT_EQ(results[5].status, ProbeStatus::NoSuchHost);

  // The silent board was nudged once with a telnet no-operation.
  std::vector<std::string> heard = silent.Transcripts();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front(), "\xFF\xF1");

  // Fill the backlog of the board that accepts nobody, then probe it: the
  // kernel no longer answers its connection attempts.
  LoopbackConnections waiting(full.Port(), 3);
  ProbeResult hung = ProbeServices({{"telnet", "127.0.0.1", full.Port()}}, settings, *network).front();
  EXPECT_EQ(hung.status, ProbeStatus::TimedOut) << StatusName(hung.status);
}

TEST(ProbeServices, SlowAndFloodingBoardsAreCutOffAtTheirBounds) {
  LoopbackBoard trickle([](BoardConnection& board) {
    for (char c : std::string("Welcome, slowly")) {
      if (!board.Send(std::string(1, c))) return;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  LoopbackBoard flood([](BoardConnection& board) {
    const std::string block(64 * 1024, 'F');
    for (int i = 0; i < 160 && board.Send(block); ++i) {  // 10 MB
    }
  });
  std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(4);
  ProbeSettings settings = Quick();
  settings.timeout_ms = 2500;
  settings.quiet_ms = 2000;  // longer than a byte's gap: only the time ends the trickle
  std::vector<ProbeResult> results =
      ProbeServices({{"telnet", "127.0.0.1", trickle.Port()}, {"telnet", "127.0.0.1", flood.Port()}}, settings, *network);
  EXPECT_EQ(results[0].status, ProbeStatus::Online);
  EXPECT_GE(results[0].bytes, 2u);
  EXPECT_LE(results[0].bytes, 4u);
  EXPECT_EQ(results[0].lines, (std::vector<std::string>{std::string("Welcome").substr(0, results[0].bytes)}));
  EXPECT_EQ(results[1].status, ProbeStatus::Online);
  EXPECT_TRUE(results[1].cut_off);
  EXPECT_EQ(results[1].bytes, settings.byte_bound);
  EXPECT_EQ(results[1].lines, (std::vector<std::string>{std::string(80, 'F')}));
}

TEST(ProbeServices, SshGivesItsIdentificationLineAndOtherProtocolsTheConnection) {
  LoopbackBoard ssh([](BoardConnection& board) {
    board.Send("SSH-2.0-cryptlib(SBBS)\r\n");
    board.ReadUntilClosed(5000);
  });
  LoopbackBoard rlogin([](BoardConnection& board) { board.ReadUntilClosed(5000); });
  std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(4);
  std::vector<ProbeResult> results = ProbeServices(
      {{"ssh", "localhost", ssh.Port()}, {"rlogin", "127.0.0.1", rlogin.Port()}}, Quick(), *network);
  EXPECT_EQ(results[0].status, ProbeStatus::Online);
  EXPECT_EQ(results[0].lines, (std::vector<std::string>{"SSH-2.0-cryptlib(SBBS)"}));
  EXPECT_EQ(results[0].software, "Synchronet");
  EXPECT_EQ(results[1].status, ProbeStatus::Online);
  EXPECT_TRUE(results[1].lines.empty());
  EXPECT_LT(results[1].elapsed_ms, 1000u);
}

TEST(ProbeServices, EscapeSequencesNeverReachTheResult) {
  LoopbackBoard hostile([](BoardConnection& board) {
    board.Send("\x1b[2J\x1b]0;pwned\x07\x1b[1;31mWelcome\x1b[0m\x9b" "5m to \x1bP1$r\x1b\\the \x1b[6nboard\r\n"
               "\x1b[?1049h\x1b" "c\x1b(0lqk\x1b(B\x07\x08\x7f\r\n");
  });
  ProbeResult result = ProbeOne("telnet", "127.0.0.1", hostile.Port());
  ASSERT_EQ(result.status, ProbeStatus::Online);
  for (const std::string& line : result.lines)
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  EXPECT_EQ(result.lines, (std::vector<std::string>{"Welcome¢5m to the board", "lqk"}));
}

TEST(ProbeServices, OneConnectionAtATimeToAHostAndPortAndJobsSideBySide) {
  // Each answers and closes after a moment; the board counts how many of
  // its connections were open at once.
  auto answering = [](BoardConnection& board) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    board.Send("Hello\r\n");
  };
  LoopbackBoard shared(answering);
  std::vector<std::unique_ptr<LoopbackBoard>> others;
  std::vector<ProbeTarget> targets(4, ProbeTarget{"telnet", "127.0.0.1", shared.Port()});
  targets.push_back({"telnet", "LOCALHOST", shared.Port()});  // another name, another key
  for (int i = 0; i < 6; ++i) {
    others.push_back(std::make_unique<LoopbackBoard>(answering));
    targets.push_back({"telnet", "127.0.0.1", others.back()->Port()});
  }
  std::unique_ptr<ProbeNetwork> network = SystemProbeNetwork(4);
  std::vector<std::size_t> order;
  std::vector<ProbeResult> results =
      ProbeServices(targets, Quick(), *network, [&](std::size_t index, const ProbeResult&) { order.push_back(index); });
  for (const ProbeResult& result : results) EXPECT_EQ(result.status, ProbeStatus::Online) << result.detail;
  EXPECT_EQ(shared.Served(), 5);
  EXPECT_LE(shared.MostAtOnce(), 2);  // 127.0.0.1 once, localhost once
  EXPECT_EQ(order.size(), targets.size());
}

}  // namespace
