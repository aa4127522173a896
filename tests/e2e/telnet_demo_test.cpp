// The telnet demo (scripts/serve-demo) called with the real telnet client on
// a pty of its own, the way a newcomer calls it: the client must land in
// character mode with the server echoing, see the display-mode question, and
// leave; two callers at once add to the one shared list. From an ordinary
// UTF-8 terminal (the client inside tmux) the pane shows the frames as box
// drawing and each screen on a cleared one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

bool OnPath(const std::string& program) {
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
  std::string dir;
  while (std::getline(path, dir, ':'))
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A loopback port nothing listens on at the moment.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The port is in the kernel's table of listening sockets (looked up there
// rather than by connecting, which would start a door for nobody).
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

class TelnetDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("socat") || !OnPath("telnet"))
      GTEST_SKIP() << "the demo test needs socat and telnet (Debian packages socat and telnet)";
    port = std::to_string(FreePort());
    served = scratch.root() + "/serve";
    server_environment.emplace_back("VANTRELL", DoorBinary());
    server = DoorProcess::OnTerminal(scratch, {std::string(VANTRELL_SOURCE_DIR) + "/scripts/serve-demo", port, served},
                                     server_environment);
    ASSERT_TRUE(server->WaitFor("serve-demo: telnet 127.0.0.1 " + port));
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!Listening(std::stoi(port))) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "socat does not listen on " << port;
      std::this_thread::sleep_for(20ms);
    }
  }

  std::unique_ptr<DoorProcess> Call() { return DoorProcess::OnTerminal(scratch, {"telnet", "127.0.0.1", port}); }

  // The node directories the demo made are gone once the callers have left.
  void ExpectNodesRemoved() {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!std::filesystem::is_empty(served + "/nodes") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::filesystem::is_empty(served + "/nodes"));
  }

  NodeDirectory scratch;
  std::vector<std::pair<std::string, std::string>> server_environment;  // for the doors too
  std::string port;
  std::string served;
  std::unique_ptr<DoorProcess> server;
};

TEST_F(TelnetDemo, ACallerSeesTheQuestionAnswersAndQuits) {
  auto caller = Call();
  ASSERT_TRUE(caller->WaitFor("Connected to 127.0.0.1."));
  ASSERT_TRUE(caller->WaitFor("Please select one of the following display choices: "));
  ASSERT_TRUE(caller->WaitFor("Select: "));
  caller->Send("c");
  // Character mode: the key went at once, without Enter, and the door's echo
  // is the only one (the client does not echo locally).
  ASSERT_TRUE(caller->WaitFor("C\r\n"));
  EXPECT_EQ(caller->ReceivedText().find("Select: cC"), std::string::npos) << "the client echoed locally";
  ASSERT_TRUE(caller->WaitFor(kMenuShown));
  caller->Send("q");
  ASSERT_TRUE(caller->WaitFor("Returning to Bbs"));
  ASSERT_TRUE(caller->WaitFor("Connection closed by foreign host."));
  EXPECT_EQ(caller->WaitExit(), 0);
  // Code page 437 came through 8-bit clean: the title's double frame.
  EXPECT_NE(caller->Received().find("\xC9\xCD\xCD"), std::string::npos);
  ExpectNodesRemoved();
}

TEST_F(TelnetDemo, TwoCallersAddToTheOneSharedList) {
  const std::string list = hudson_test::ReadBytes(served + "/VANTRELL.DAT");
  const auto before = hudson_test::ReadHudsonBase(served + "/msgbase");
  std::unique_ptr<DoorProcess> callers[2] = {Call(), Call()};
  const std::string names[2] = {"Telnet One", "Telnet Two"};
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor("Select: "));
    caller->Send("C");
    ASSERT_TRUE(caller->WaitFor(kMenuShown));
    caller->Send("A");
  }
  const std::vector<std::pair<std::string, std::string>> form = {
      {"Name of BBS: ", ""},       {"Modem Speed: ", "2400\r"}, {"BBS Number:  ", "5550002222"},
      {"Software:    ", "Wire\r"}, {"Location:    ", "Net\r"},  {"Sysop:       ", "Tel\r"},
      {"Enter two lines of description", "\r\r"}, {"Pay ", "y"}, {"CD-ROM ", "n"}, {"Message Networks ", "y"},
      {"(Y/n) ", "y"},            {"(Y/n) ", "y"}};
  for (const auto& [prompt, typed] : form) {
    for (auto& caller : callers) ASSERT_TRUE(caller->WaitFor(prompt));
    for (int n = 0; n < 2; ++n) callers[n]->Send(typed.empty() ? names[n] + "\r" : typed);
  }
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor(kMenuShown));
    caller->Send("q");
    ASSERT_TRUE(caller->WaitFor("Connection closed by foreign host."));
  }
  const std::string saved = hudson_test::ReadBytes(served + "/VANTRELL.DAT");
  ASSERT_TRUE(saved.starts_with(list));
  for (const std::string& name : names)
    EXPECT_NE(saved.find(BoardLine({name, "555-000-2222", "2400", "Wire", "Net", "Tel", "YNY"})), std::string::npos)
        << Printable(saved.substr(list.size()));
  const auto base = hudson_test::ReadHudsonBase(served + "/msgbase");
  EXPECT_TRUE(base.problems.empty()) << ::testing::PrintToString(base.problems);
  EXPECT_EQ(base.headers.size(), before.headers.size() + 2);
  ExpectNodesRemoved();
}

// The caller on an ordinary UTF-8 terminal: the Debian telnet client inside a
// tmux of the test's own with a UTF-8 locale, its pane read back as the
// caller sees it; the demo's doors run with MX_TERMINAL as the parameter.
class TelnetDemoInTmux : public TelnetDemo, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "the real-terminal test needs tmux (Debian package tmux)";
    server_environment.emplace_back("MX_TERMINAL", GetParam());
    TelnetDemo::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tmux_socket = "vantrell-" + std::to_string(getpid()) + "-" + port;
    ASSERT_EQ(Tmux("new-session -d -x 80 -y 25 -s caller 'telnet 127.0.0.1 " + port + "'"), 0);
  }
  void TearDown() override {
    if (!tmux_socket.empty()) Tmux("kill-server");
  }
  // A tmux command on the test's own server; its exit status.
  int Tmux(const std::string& arguments, std::string* output = nullptr) {
    const std::string command =
        "LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + tmux_socket + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      if (output != nullptr) output->append(buffer, n);
    return pclose(pipe);
  }
  std::string Pane() {
    std::string pane;
    Tmux("capture-pane -p -t caller", &pane);
    return pane;
  }
  // Waits until the pane shows the text (tmux leaves out blanks at the end
  // of a row); its last capture in *pane.
  ::testing::AssertionResult PaneShows(std::string_view text, std::string* pane) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
      *pane = Pane();
      if (pane->find(text) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure() << "the pane does not show \"" << text << "\"; it shows:\n" << *pane;
  }
  std::string tmux_socket;
};

INSTANTIATE_TEST_SUITE_P(Kinds, TelnetDemoInTmux, ::testing::Values("utf8", "auto"));

TEST_P(TelnetDemoInTmux, ThePaneShowsTheFramesAndOnlyTheCurrentScreen) {
  std::string pane;
  ASSERT_TRUE(PaneShows("Select:", &pane));
  // Nothing of a probe is left: no e acute, neither as one glyph nor as two.
  EXPECT_EQ(pane.find("\xC3\xA9"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("\xE2\x94\x9C\xE2\x8C\x90"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("[6n"), std::string::npos) << pane;
  Tmux("send-keys -t caller c");
  ASSERT_TRUE(PaneShows("Welcome aboard", &pane));
  EXPECT_NE(pane.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos) << pane;  // the title's double frame
  ASSERT_TRUE(PaneShows(std::string(kMenuShown), &pane));
  EXPECT_NE(pane.find("\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80"), std::string::npos) << pane;  // the menu's frame
  // The menu on a cleared screen, from the top row: the title and the
  // question are gone, not scrolled up above it.
  EXPECT_TRUE(pane.starts_with("\xE2\x96\x84\xE2\x96\x84")) << pane;
  EXPECT_EQ(pane.find("Welcome aboard"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Please select"), std::string::npos) << pane;
  // The terminal's own cursor keys: up at the menu is no A (add), left in a
  // field is no text.
  Tmux("send-keys -t caller Up f");
  ASSERT_TRUE(PaneShows("Name of BBS:", &pane));
  Tmux("send-keys -t caller Copper Left Space Kettle Enter");
  ASSERT_TRUE(PaneShows("555-318-0925", &pane));
  Tmux("send-keys -t caller Enter q");
  ExpectNodesRemoved();
}

}  // namespace
}  // namespace e2e
