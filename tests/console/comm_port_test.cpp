// The port operations on real connections made here, opened as the door
// opens them: through MX_COMM.
#include "console/comm_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "session/door_exit.h"
#include "tests/support/console_harness.h"
#include "tests/support/peer_bytes.h"

using namespace vantrell;

namespace {

class CommPortTest : public ConsoleTest {
 protected:
  // One end of a socket pair goes to the door by number in MX_COMM; the test keeps the other end
  // and plays the caller. MX_TELNET is unset so that a value from the environment of the test run
  // cannot change the bytes compared below.
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_ = fds[0];
    peer_ = fds[1];
    harness.Remote(DisplayMode::Ascii);
    Session.MinutesLeft = 60;
    setenv("MX_COMM", ("socket:" + std::to_string(door_)).c_str(), 1);
    unsetenv("MX_TELNET");
  }
  void TearDown() override {
    UseConnection(nullptr);
    unsetenv("MX_COMM");
    unsetenv("MX_TELNET");
    close(door_);
    if (peer_ >= 0) close(peer_);
  }

  int door_ = -1;
  int peer_ = -1;
};

TEST_F(CommPortTest, ASocketCallerSeesTheDoorTypesToItAndHangsUp) {
  ASSERT_TRUE(ComOpen());
  EXPECT_TRUE(Console.FossilPresent);
  DoorWriteLn(0, 7, 0, "Hello");
  ComFlush();
  EXPECT_EQ(ReadBytes(peer_, 7), "Hello\r\n");

  ASSERT_EQ(write(peer_, "k", 1), 1);
  EXPECT_EQ(DoorGetKey(), 'k');

  // Closing the far end is the hang-up. The -1 keeps TearDown from closing the same number again,
  // which by then could belong to another descriptor.
  close(peer_);
  peer_ = -1;
  // Stays -1 if DoorGetKey returns instead of ending the door, so the check on the code fails in
  // that case too.
  int code = -1;
  try {
    DoorGetKey();
  } catch (const DoorEnding& ending) {
    code = ending.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(Session.LocalMode);  // the exit path writes nothing to the dead line
}

TEST_F(CommPortTest, TelnetOnDoublesIacAndDropsNegotiation) {
  setenv("MX_TELNET", "on", 1);
  ASSERT_TRUE(ComOpen());
  ComSendChar('\xff');
  ComFlush();
  EXPECT_EQ(ReadBytes(peer_, 2), "\xff\xff");
  // FF FB 18 is one telnet negotiation. It yields no key, so the first key read is the x behind
  // it.
  ASSERT_EQ(write(peer_, "\xff\xfb\x18x", 4), 4);
  EXPECT_EQ(DoorGetKey(), 'x');
}

TEST_F(CommPortTest, OpenFailsCleanlyOnAConnectionThatCannotBeOpened) {
  for (const char* setting : {"bogus", "socket:notanumber", "tcp:127.0.0.1:0"}) {
    setenv("MX_COMM", setting, 1);
    EXPECT_FALSE(ComOpen()) << setting;
    EXPECT_FALSE(Console.FossilPresent) << setting;
  }
  // Without a caller there is nothing to open.
  harness.LocalOnly();
  // MX_COMM still holds the last bad setting, yet the open succeeds: in local mode the setting
  // does not matter.
  EXPECT_TRUE(ComOpen());
  EXPECT_TRUE(Console.FossilPresent);
  EXPECT_TRUE(ComCarrier());
  EXPECT_TRUE(ComOutputEmpty());
  EXPECT_FALSE(ComCharAvail());
}

TEST_F(CommPortTest, HardwareHandshakeOnlyWhenUnbuffered) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_path = ptsname(master);
  int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  // A pseudo-terminal plays the serial line. ComOpen opens it by path, and tcgetattr reads the
  // resulting settings through the test's own descriptor for the same terminal.
  setenv("MX_COMM", ("serial:" + slave_path).c_str(), 1);
  for (bool buffered : {true, false}) {
    Session.OutputBuffers = buffered;
    ASSERT_TRUE(ComOpen());
    termios settings{};
    tcgetattr(slave, &settings);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, !buffered) << buffered;
    // Released before the next pass, which opens the line again with the other OutputBuffers
    // value.
    ReleaseConnection();
  }
  close(slave);
  close(master);
}

}  // namespace
