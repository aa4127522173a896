// The door announces into a JAM area: two boards added through the real
// door's form land as two messages that the tests' own reader finds sound,
// and Debian's jamnntpd, a reader we did not write, serves the first one
// back over NNTP. The NNTP client here uses sockets directly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/jam_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

constexpr const char* kJamNntpd = "/usr/sbin/jamnntpd";

// Board 1, a JAM area the door may create, and a two-line template.
constexpr std::string_view kConfig =
    "1;\r\n"
    ".;\r\n"
    "jam:+jam/bbsads;   the door creates the area\r\n"
    "\" New board %NEWBBS% (%PHONENUM%), %SPEED% baud\"\r\n"
    "\" Sysop %SYSOP% in %LOCATION%\"\r\n"
    "\"\"\r\n";

const Board kBoards[] = {
    {"Harbor Lights", "555-123-4567", "14400", "Lighthouse", "Gloucester, MA", "Pat Quill", "NYY",
     "Fishing news", "Open all night"},
    {"Blue Heron", "555-615-3309", "16800", "Oakmoss", "Savannah, GA", "Ruth Calloway", "NNN", "Birds", ""},
};

// Adds a board through the form and agrees to post it.
void AddAndPost(DoorProcess& door, const Board& board) {
  door.Send("A");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send(board.name + "\r");
  ASSERT_TRUE(door.WaitFor("Modem Speed: "));
  door.Send(board.speed + "\r");
  ASSERT_TRUE(door.WaitFor("BBS Number:  "));
  std::string digits;
  for (char c : board.number)
    if (c >= '0' && c <= '9') digits += c;
  door.Send(digits);
  ASSERT_TRUE(door.WaitFor("Software:    "));
  door.Send(board.software + "\r");
  ASSERT_TRUE(door.WaitFor("Location:    "));
  door.Send(board.location + "\r");
  ASSERT_TRUE(door.WaitFor("Sysop:       "));
  door.Send(board.sysop + "\r");
  ASSERT_TRUE(door.WaitFor("Enter two lines of description"));
  door.Send(board.description1 + "\r" + board.description2 + "\r");
  ASSERT_TRUE(door.WaitFor("Pay "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("CD-ROM "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("Message Networks "));
  door.Send("n");
  ASSERT_TRUE(door.WaitFor("Have you entered everything correctly (Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Is it OK to post BBS into message base? (Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
}

class JamArea : public ::testing::Test {
 protected:
  // A node of a host that keeps JAM areas: no EXITINFO.BBS, the area's
  // directory there and the area itself not yet.
  void SetUp() override {
    PrepareNode(node);
    node.Remove("EXITINFO.BBS");
    node.Write("VANTRELL.CFG", kConfig);
    std::filesystem::create_directory(node.File("jam"));
    DoorProcess door(node, CallerOptions(node));
    ASSERT_TRUE(EnterInColor(door));
    for (const Board& board : kBoards) {
      AddAndPost(door, board);
      if (HasFatalFailure()) return;
    }
    door.Send("q");
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_FALSE(node.Exists("Vant01.ERR"));
    EXPECT_FALSE(node.Exists("EXITINFO.BBS"));
  }

  std::string Area() const { return node.File("jam/bbsads"); }

  NodeDirectory node;
};

TEST_F(JamArea, TwoAnnouncementsAreTwoSoundMessages) {
  jam_test::JamAreaContents area = jam_test::ReadJamArea(Area());
  EXPECT_THAT(area.problems, ::testing::IsEmpty());
  ASSERT_EQ(area.messages.size(), 2u);
  EXPECT_EQ(area.active_msgs, 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const jam_test::JamMessage& m = area.messages[i];
    EXPECT_EQ(m.number, i + 1);
    EXPECT_EQ(m.Sender(), "Vantrell BBS-List");
    EXPECT_EQ(m.Receiver(), "All");
    EXPECT_EQ(m.Subject(), "New BBS Posted by Vantrell 2.0 - " + kBoards[i].name);
    EXPECT_EQ(m.attribute, 0x00800001u);
  }
  EXPECT_EQ(area.messages[1].text, " New board Blue Heron (555-615-3309), 16800 baud\r"
                                   " Sysop Ruth Calloway in Savannah, GA\r");
}

// A short NNTP conversation over a loopback connection.
class NntpClient {
 public:
  // Connects to the port, retrying while the server starts.
  bool Connect(int port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~NntpClient() {
    if (fd_ >= 0) close(fd_);
  }
  // One line without its CR LF; "" when the connection ended.
  std::string Line() {
    for (;;) {
      std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      timeval wait{10, 0};
      setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char chunk[4096];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  void Send(const std::string& command) {
    std::string line = command + "\r\n";
    (void)!write(fd_, line.data(), line.size());
  }
  // The lines of a multi-line answer up to the lone dot, dot-stuffing undone.
  std::vector<std::string> Block() {
    std::vector<std::string> lines;
    for (std::string line = Line(); line != "."; line = Line()) {
      if (line.empty() && buffer_.empty() && lines.size() > 10000) break;
      lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
    }
    return lines;
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

// A loopback port nobody listens on at the moment.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// jamnntpd reads the area with 16-byte index records on a 64-bit machine, so
// its article k is the message of index record 2(k-1): article 1 is the
// first announcement, and nothing is asked of the others.
TEST_F(JamArea, JamnntpdServesTheFirstAnnouncementAsArticleOne) {
  if (access(kJamNntpd, X_OK) != 0)
    GTEST_SKIP() << "jamnntpd is not installed (Debian package jamnntpd; .ci/run installs it)";
  const std::string dir = node.root() + "/nntp";
  std::filesystem::create_directory(dir);
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; };
  write("groups", "$BBSADS A 1:1/1 " + Area() + "\n");
  write("allow", "127.0.0.1 A A\n");
  write("users", "");
  write("xlat",
        "chsdir /usr/share/jamnntpd/unicode/xlat\ndefaultread CP437\n"
        "read CP437 utf-8 437_utf.chs\npost utf-8 CP437 utf_437.chs\n");
  const int port = FreePort();
  auto server = DoorProcess::OnTerminal(
      node, {kJamNntpd, "-p", std::to_string(port), "-groups", dir + "/groups", "-allow", dir + "/allow", "-users",
             dir + "/users", "-xlat", dir + "/xlat", "-logfile", dir + "/log", "-noecholog", "-def_showto", "on"});

  NntpClient nntp;
  ASSERT_TRUE(nntp.Connect(port));
  EXPECT_EQ(nntp.Line().substr(0, 3), "200");
  nntp.Send("GROUP BBSADS");
  EXPECT_EQ(nntp.Line().substr(0, 3), "211");
  nntp.Send("ARTICLE 1");
  ASSERT_EQ(nntp.Line().substr(0, 3), "220");
  std::vector<std::string> article = nntp.Block();
  nntp.Send("QUIT");

  auto blank = std::find(article.begin(), article.end(), "");
  ASSERT_NE(blank, article.end()) << ::testing::PrintToString(article);
  std::vector<std::string> headers(article.begin(), blank), body(blank + 1, article.end());
  auto header = [&](const std::string& name) {
    for (const std::string& line : headers)
      if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    return std::string("(no " + name + ")");
  };
  EXPECT_EQ(header("X-JAM-From"), "Vantrell BBS-List");
  EXPECT_EQ(header("X-JAM-To"), "All");
  EXPECT_THAT(header("From"), ::testing::HasSubstr("Vantrell BBS-List"));
  EXPECT_EQ(header("Subject"), "New BBS Posted by Vantrell 2.0 - Harbor Lights");
  EXPECT_EQ(header("X-JAM-PID"), "Vantrell 2.0");
  EXPECT_EQ(header("X-JAM-Attributes"), "Local TypeLocal");
  // The body comes format=flowed: a line that begins with a blank gets one more.
  for (std::string& line : body)
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  EXPECT_THAT(body, ::testing::ElementsAre(" New board Harbor Lights (555-123-4567), 14400 baud",
                                           " Sysop Pat Quill in Gloucester, MA"))
      << ::testing::PrintToString(article);
}

// Two nodes announce at the same moment into one echoed area that neither
// finds yet: one creates it, both messages land with consecutive numbers,
// and the tosser's list names the area once.
TEST(JamTwoNodes, AnnouncingAtTheSameMomentIntoANewAreaKeepsBothMessages) {
  NodeDirectory shared;
  const std::string area = shared.File("bbsads");
  NodeDirectory nodes[2];
  std::unique_ptr<DoorProcess> doors[2];
  const std::string names[2] = {"First Node Board", "Second Node Board"};
  for (int n = 0; n < 2; ++n) {
    PrepareNode(nodes[n], {.name = n == 0 ? "ANN ONE" : "BOB TWO"});
    nodes[n].Remove("EXITINFO.BBS");
    nodes[n].Write("VANTRELL.CFG", "1;\r\n.;\r\njamecho:+" + area + ";\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
    doors[n] = std::make_unique<DoorProcess>(nodes[n], CallerOptions(nodes[n]));
  }
  for (auto& door : doors) ASSERT_TRUE(EnterInColor(*door));
  ASSERT_TRUE(AddBoardsTogether(doors, names, "Twin"));
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(doors[n]->WaitExit(), 0) << doors[n]->StandardError();
    EXPECT_FALSE(nodes[n].Exists("Vant01.ERR"));
  }

  jam_test::JamAreaContents contents = jam_test::ReadJamArea(area);
  EXPECT_THAT(contents.problems, ::testing::IsEmpty());
  ASSERT_EQ(contents.messages.size(), 2u);
  std::vector<std::string> subjects;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(contents.messages[i].number, i + 1);
    EXPECT_EQ(contents.messages[i].attribute, 0x01000001u);  // local, type echo
    subjects.push_back(contents.messages[i].Subject());
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"New BBS Posted by Vantrell 2.0 - First Node Board",
                                                "New BBS Posted by Vantrell 2.0 - Second Node Board"}));
  EXPECT_EQ(shared.Read("echomail.jam"), area + "\n");
}

// An echoed area named relative to the door's directory: the tosser, which
// runs elsewhere, is told the area's whole path.
TEST(JamEchoedArea, TheTossersListNamesARelativeAreaByItsWholePath) {
  NodeDirectory node;
  PrepareNode(node);
  node.Remove("EXITINFO.BBS");
  node.Write("VANTRELL.CFG", "1;\r\n.;\r\njamecho:+./jam/bbsads;\r\n\" New: %NEWBBS%\"\r\n\"\"\r\n");
  std::filesystem::create_directory(node.File("jam"));
  std::unique_ptr<DoorProcess> doors[1] = {std::make_unique<DoorProcess>(node, CallerOptions(node))};
  ASSERT_TRUE(EnterInColor(*doors[0]));
  const std::string names[1] = {"Relative Board"};
  ASSERT_TRUE(AddBoardsTogether(doors, names, "Echo"));
  EXPECT_EQ(doors[0]->WaitExit(), 0) << doors[0]->StandardError();
  const std::string whole = std::filesystem::canonical(node.path()).string() + "/jam/bbsads";
  EXPECT_EQ(node.Read("jam/echomail.jam"), whole + "\n");
  EXPECT_EQ(jam_test::ReadJamArea(whole).messages.size(), 1u);
}

}  // namespace
}  // namespace e2e
