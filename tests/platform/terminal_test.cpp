// The sysop's terminal on Linux: raw mode while the door runs, settings back
// at the end; checked on a pseudo-terminal.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using namespace vantrell;

namespace {

// A pseudo-terminal pair: the test holds the master side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) name_ = name;
    // Keep one slave descriptor open so settings can be read after the
    // terminal object has closed its own.
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  const std::string& name() const { return name_; }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // What the door wrote, read from the master side.
  std::string Output() {
    std::string out;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  void Type(std::string_view keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

TEST(LocalTerminalTest, ANamedTerminalIsRawUntilRestored) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_NE(pty.Settings().c_lflag & ICANON, 0u);
  auto terminal = OpenLocalTerminal(pty.name(), -1);
  ASSERT_NE(terminal, nullptr);
  termios raw = pty.Settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  terminal->Write("drawn\n");
  EXPECT_EQ(pty.Output(), "drawn\n");  // no output processing in raw mode

  EXPECT_FALSE(terminal->ByteAvail());
  EXPECT_EQ(terminal->ReadByte(), -1);
  pty.Type("\x03q");
  pollfd ready{terminal->InputDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 1000), 1);
  EXPECT_TRUE(terminal->ByteAvail());
  EXPECT_EQ(terminal->ReadByte(), 0x03);  // Ctrl-C is a key, not a signal
  EXPECT_EQ(terminal->ReadByte(), 'q');
  EXPECT_EQ(terminal->ReadByte(), -1);

  terminal->Restore();
  EXPECT_EQ(pty.Output(), "\x1b[0m\x1b[?25h");
  EXPECT_NE(pty.Settings().c_lflag & ICANON, 0u);
  EXPECT_NE(pty.Settings().c_lflag & ECHO, 0u);
  terminal->Restore();  // a second time does nothing
  EXPECT_EQ(pty.Output(), "");
}

TEST(LocalTerminalTest, NoneMissingAndNonTerminalPathsGiveNoTerminal) {
  EXPECT_EQ(OpenLocalTerminal("none", -1), nullptr);
  EXPECT_EQ(OpenLocalTerminal("/nonexistent/tty", -1), nullptr);
  EXPECT_EQ(OpenLocalTerminal("/dev/null", -1), nullptr);
}

TEST(LocalTerminalTest, StandardOutputIsNotUsedWhenItIsTheCallers) {
  EXPECT_EQ(OpenLocalTerminal("", 1), nullptr);

  // Standard output is the pty that MX_COMM names for the caller.
  PseudoTerminal caller, other;
  ASSERT_TRUE(caller.ok() && other.ok());
  int saved_output = dup(1);
  ASSERT_GE(saved_output, 0);
  dup2(caller.slave(), 1);
  bool refused = OpenLocalTerminal("", -1, caller.name()) == nullptr;
  bool taken = OpenLocalTerminal("", -1, other.name()) != nullptr;
  dup2(saved_output, 1);
  close(saved_output);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(taken);  // a caller on another device leaves standard output to the sysop
}

TEST(LocalTerminalTest, TheLocaleDecidesUtf8) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const std::pair<const char*, bool> cases[] = {{"en_US.UTF-8", true}, {"de_DE.utf8", true}, {"C", false}, {"en_US.ISO-8859-1", false}};
  for (const auto& [locale, utf8] : cases) {
    setenv("LC_ALL", locale, 1);
    auto terminal = OpenLocalTerminal(pty.name(), -1);
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->Utf8(), utf8) << locale;
  }
  unsetenv("LC_ALL");
}

}  // namespace
