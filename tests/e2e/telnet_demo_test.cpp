// The telnet demo (scripts/serve-demo) called with the real telnet client on
// a pty of its own, the way a newcomer calls it: the client must land in
// character mode with the server echoing, see the display-mode question, and
// leave; two callers at once add to the one shared list.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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
    server = DoorProcess::OnTerminal(scratch, {std::string(VANTRELL_SOURCE_DIR) + "/scripts/serve-demo", port, served},
                                     {{"VANTRELL", DoorBinary()}});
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

}  // namespace
}  // namespace e2e
