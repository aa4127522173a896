// The node's spy socket on Linux: where it is made and with which modes, a
// stale socket replaced, a live one left alone, the files removed at the end,
// and the file mode keeping other users out.
#include "platform/spy_socket.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using namespace vantrell;

namespace {

namespace fs = std::filesystem;

class SpySocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrell-spy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ + "/spy/nodes";  // two levels that do not exist yet
  }
  void TearDown() override { fs::remove_all(root_); }

  std::unique_ptr<SpyListener> Listen(std::string_view node, SpyOpening* result, std::string* error) {
    return ListenForViewers(dir_, node, result, error);
  }

  // The mode bits of a path (without following a link).
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0xFFFF;
    return info.st_mode & 07777;
  }

  // A socket file that no process listens on, as a door killed outright leaves it.
  void LeaveStaleSocket(std::string_view node) {
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = SpySocketPath(dir_, node);
    std::strcpy(address.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(path));
  }

  std::string root_;
  std::string dir_;
};

TEST_F(SpySocketTest, MakesAPrivateDirectoryAndSocketAndRemovesThemAtTheEnd) {
  SpyOpening result;
  std::string error;
  auto listener = Listen("1", &result, &error);
  ASSERT_NE(listener, nullptr) << error;
  EXPECT_EQ(result, SpyOpening::Listening);
  std::string socket_path = SpySocketPath(dir_, "1");
  EXPECT_EQ(socket_path, dir_ + "/node1.sock");
  EXPECT_EQ(ModeOf(dir_), 0700u);
  EXPECT_EQ(ModeOf(root_ + "/spy"), 0700u);
  EXPECT_TRUE(fs::is_socket(socket_path));
  EXPECT_EQ(ModeOf(socket_path), 0600u);

  listener->PublishStatus("Caller: Ann\n");
  EXPECT_EQ(ModeOf(SpyStatusPath(dir_, "1")), 0600u);

  listener.reset();
  EXPECT_FALSE(fs::exists(socket_path));
  EXPECT_FALSE(fs::exists(SpyStatusPath(dir_, "1")));
  EXPECT_TRUE(fs::is_directory(dir_));
}

TEST_F(SpySocketTest, AStaleSocketIsReplacedALiveOneIsNot) {
  LeaveStaleSocket("2");
  SpyOpening result;
  std::string error;
  auto first = Listen("2", &result, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(result, SpyOpening::Listening);

  auto second = Listen("2", &result, &error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(result, SpyOpening::NodeRunning);
  // The live door still has its socket and still takes viewers.
  std::string connect_error;
  int viewer = ConnectToSpy(dir_, "2", &connect_error);
  ASSERT_GE(viewer, 0) << connect_error;
  EXPECT_NE(first->Accept(), nullptr);
  close(viewer);

  // Another node is no conflict.
  EXPECT_NE(Listen("3", &result, &error), nullptr) << error;
}

TEST_F(SpySocketTest, RefusesPlacesThatAreNotPrivateOrNotItsOwn) {
  SpyOpening result;
  std::string error;
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  EXPECT_EQ(Listen("1", &result, &error), nullptr);
  EXPECT_EQ(result, SpyOpening::Failed);
  EXPECT_NE(error.find("others may write"), std::string::npos) << error;

  fs::permissions(dir_, fs::perms::owner_all);
  std::ofstream(SpySocketPath(dir_, "1")) << "a sysop's file";
  EXPECT_EQ(Listen("1", &result, &error), nullptr);
  EXPECT_EQ(result, SpyOpening::Failed);
  EXPECT_TRUE(fs::is_regular_file(SpySocketPath(dir_, "1")));

  EXPECT_EQ(Listen("../1", &result, &error), nullptr);
  EXPECT_EQ(ListenForViewers(root_ + "/" + std::string(120, 'd'), "1", &result, &error), nullptr);
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

TEST_F(SpySocketTest, AViewerTalksBothWaysWithoutTheDoorEverWaiting) {
  SpyOpening result;
  std::string error;
  auto listener = Listen("4", &result, &error);
  ASSERT_NE(listener, nullptr) << error;
  EXPECT_EQ(listener->Accept(), nullptr);  // nobody yet, and no wait

  int viewer = ConnectToSpy(dir_, "4", &error);
  ASSERT_GE(viewer, 0) << error;
  auto link = listener->Accept();
  ASSERT_NE(link, nullptr);
  char buffer[8];
  EXPECT_EQ(link->Receive(buffer, sizeof buffer), 0);
  ASSERT_EQ(write(viewer, "\x1bOP", 3), 3);
  ASSERT_EQ(link->Receive(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "\x1bOP");

  // A viewer that never reads: the socket fills, the door's offers return 0.
  std::string screen(64 * 1024, 'x');
  long taken = 0;
  for (int i = 0; i < 64; ++i) taken = link->Send(screen);
  EXPECT_EQ(taken, 0);

  close(viewer);
  EXPECT_EQ(link->Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(link->Send("x"), -1);

  EXPECT_LT(ConnectToSpy(dir_, "5", &error), 0);
  EXPECT_NE(error.find("not running"), std::string::npos) << error;
}

// Accept and the listener's descriptor while no descriptor is free. The
// sanitizers' check of a virtual call probes memory through a pipe, which it
// cannot open then, and would report the call as a fault; it is left out here.
__attribute__((no_sanitize("vptr"))) std::pair<std::unique_ptr<ViewerLink>, int> AcceptWithNoDescriptorFree(
    SpyListener& listener) {
  std::unique_ptr<ViewerLink> taken = listener.Accept();
  return {std::move(taken), listener.Descriptor()};
}

// Out of descriptors, a waiting viewer cannot be taken; the listener then
// leaves the waits, since its socket stays readable and would make them spin.
TEST_F(SpySocketTest, AViewerThatCannotBeTakenDoesNotKeepTheWaitAwake) {
  SpyOpening result;
  std::string error;
  auto listener = Listen("6", &result, &error);
  ASSERT_NE(listener, nullptr) << error;
  int viewer = ConnectToSpy(dir_, "6", &error);
  ASSERT_GE(viewer, 0) << error;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int highest = dup(0);  // the lowest free descriptor: all below are taken
  close(highest);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(highest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto [taken, resting] = AcceptWithNoDescriptorFree(*listener);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(resting, -1);
  EXPECT_NE(listener->Accept(), nullptr);
  EXPECT_GE(listener->Descriptor(), 0);
  close(viewer);
}

TEST_F(SpySocketTest, ListsNodesWithTheirStatusAndTellsStaleOnes) {
  LeaveStaleSocket("7");
  SpyOpening result;
  std::string error;
  auto listener = Listen("12", &result, &error);
  ASSERT_NE(listener, nullptr) << error;
  listener->PublishStatus("Caller: Ann Smith\nMinutes: 41\n");
  auto second = Listen("2", &result, &error);
  ASSERT_NE(second, nullptr) << error;

  auto nodes = ListSpyNodes(dir_, &error);
  ASSERT_TRUE(nodes.has_value()) << error;
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0].node, "2");
  EXPECT_EQ((*nodes)[1].node, "7");
  EXPECT_FALSE((*nodes)[1].live);
  EXPECT_EQ((*nodes)[2].node, "12");
  EXPECT_TRUE((*nodes)[2].live);
  EXPECT_EQ((*nodes)[2].status, "Caller: Ann Smith\nMinutes: 41\n");

  EXPECT_FALSE(ListSpyNodes(root_ + "/missing", &error).has_value());
}

// Run as root, a child that becomes the unprivileged user "nobody" tries to
// watch the node: the directory's 0700 refuses it, and with the directory
// opened up the viewer refuses a directory of another user itself.
TEST_F(SpySocketTest, AnotherUserIsRefusedByTheFileMode) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  constexpr uid_t kNobody = 65534;
  SpyOpening result;
  std::string error;
  auto listener = Listen("1", &result, &error);
  ASSERT_NE(listener, nullptr) << error;
  auto try_as_nobody = [&] {
    pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
      std::string child_error;
      int fd = ConnectToSpy(dir_, "1", &child_error);
      if (fd >= 0) _exit(0);
      if (child_error.find("Permission denied") != std::string::npos) _exit(1);
      _exit(child_error.ends_with(": belongs to another user; the door would refuse it too") ? 4 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(try_as_nobody(), 1);
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(root_ + "/spy", fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(try_as_nobody(), 4);
  EXPECT_EQ(listener->Accept(), nullptr);
}

}  // namespace
