/*
 * Runs a real JamNNTPd on a node's message area and fetches the first article through it. The
 * function writes the server's configuration, picks a free port and starts the server before
 * NntpClient connects over loopback. From then on commands and answers alternate strictly, so each
 * answer has to be read before the next one means anything. The article comes back split into
 * status, headers and body.
 */
#include "tests/support/jamnntpd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vantrell {
inline namespace test_support {

namespace {

// A short NNTP conversation over a loopback connection.
class NntpClient {
 public:
  // Connects to the port, retrying while the server starts.
  bool Connect(int port) {
    // Up to 100 attempts with pauses of 50 ms give the server about five seconds to start
    // listening.
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      // Each attempt uses a new socket, since one whose connect failed cannot be reused portably.
      // The -1 keeps the destructor from closing the descriptor again.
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
      // Searches all that has arrived, so a CR LF split between two reads is still found. Bytes
      // after the line stay in buffer_ for the next call.
      std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      // A read waits ten seconds at most, and a timeout then gives "" just as a closed connection
      // does.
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
      // A line that starts with two dots loses one: "..a" was sent for ".a".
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
  // The port is left at 0, so the system chooses a free one, and getsockname tells which.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  // Closed so that the server can bind the port itself.
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

bool JamnntpdInstalled() { return access(kJamNntpd, X_OK) == 0; }

std::string NntpArticle::Header(const std::string& name) const {
  // The match is case-sensitive and the first such line wins. A missing header gives a text that
  // shows up clearly in a failed comparison.
  for (const std::string& line : headers)
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  return "(no " + name + ")";
}

NntpArticle FirstArticleThroughJamnntpd(const e2e::NodeDirectory& node, const std::string& area) {
  const std::string dir = node.root() + "/nntp";
  std::filesystem::create_directory(dir);
  // The stream is a temporary that closes at the end of the statement, so the files are complete
  // before the server starts.
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; };
  write("groups", "$BBSADS A 1:1/1 " + area + "\n");
  write("allow", "127.0.0.1 A A\n");
  write("users", "");
  write("xlat",
        "chsdir /usr/share/jamnntpd/unicode/xlat\ndefaultread CP437\n"
        "read CP437 utf-8 437_utf.chs\npost utf-8 CP437 utf_437.chs\n");
  const int port = FreePort();
  auto server = e2e::DoorProcess::OnTerminal(
      node, {kJamNntpd, "-p", std::to_string(port), "-groups", dir + "/groups", "-allow", dir + "/allow", "-users",
             dir + "/users", "-xlat", dir + "/xlat", "-logfile", dir + "/log", "-noecholog", "-def_showto", "on"});
  NntpArticle article;
  // Declared after server, so the connection is closed before the server object is destroyed.
  NntpClient nntp;
  if (!nntp.Connect(port)) return article;
  // Takes the greeting, without which every later answer would be read one step late.
  nntp.Line();
  nntp.Send("GROUP BBSADS");
  nntp.Line();
  nntp.Send("ARTICLE 1");
  article.status = nntp.Line();
  // Only a 220 answer is followed by an article. After another one, Block would wait for lines
  // that do not come, so just the status is returned.
  if (article.status.rfind("220", 0) != 0) return article;
  const std::vector<std::string> lines = nntp.Block();
  nntp.Send("QUIT");
  // The first empty line parts headers from body. Without one, all lines are headers and the body
  // stays empty.
  auto blank = std::find(lines.begin(), lines.end(), "");
  article.headers.assign(lines.begin(), blank);
  if (blank != lines.end()) article.body.assign(blank + 1, lines.end());
  return article;
}

}  // namespace test_support
}  // namespace vantrell
