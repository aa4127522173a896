// A whole door run in this process: EXITINFO.BBS converted at start and given
// back in the host's layout by the exit path, however the door ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exitinfo/convert_exit_info.h"
#include "platform/files.h"
#include "session/byte_image.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "lifecycle/exit_procedure.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string exit_info_name;

// The door's own work: it raises the caller's credit in the RA 2.00 record.
void RaiseCredit() {
  Bytes record = ReadBytes(exit_info_name);
  WriteU32(record, 681, 1234);
  WriteBytes(exit_info_name, record);
}

void StartThenQuit() {
  ConvertExitInfo();
  RaiseCredit();
  EndDoor(0);
}
void StartThenLoseCarrier() {
  ConvertExitInfo();
  RaiseCredit();
  EndDoor(1);
}
void StartThenFailToWrite() {
  ConvertExitInfo();
  RaiseCredit();
  IoCheck(101);
}

}  // namespace

TEST(DoorRun, TheHostGetsItsOwnLayoutBackAtEveryEnding) {
  struct Case {
    void (*program)();
    int code;
  };
  const Case cases[] = {{StartThenQuit, 0}, {StartThenLoseCarrier, 1}, {StartThenFailToWrite, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ConsoleHarness harness;
    harness.LocalOnly(DisplayMode::Color);
    char pattern[] = "/tmp/vxrXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    Session.ExitPath = dir;
    Session.HomeDir = dir;
    Session.ExitHook = TrapExit;
    BoardNumber = 1;
    exit_info_name = dir + "EXITINFO.BBS";

    Bytes host(702);
    // Small bytes, so that every length byte is a valid one.
    for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<std::uint8_t>((i * 3 + 1) % 5);
    WritePascalText(host, 241, 35, "Ann Caller");
    WriteU16(host, 365, 7);
    host[700] = 1;
    WriteBytes(exit_info_name, host);

    InstallExitProcedure(DoorExitProc);
    EXPECT_EQ(RunDoorProgram(c.program), c.code);

    Bytes expected = host;
    WriteU16(expected, 365, 1234);
    expected[700] = 0;
    EXPECT_EQ(ReadBytes(exit_info_name), expected);
    EXPECT_FALSE(fs::exists(dir + "EXITINFO.276"));
    EXPECT_FALSE(Session.ExitInfoConverted);
    EXPECT_EQ(Session.HostKind, BbsType::QBBS276);
    fs::remove_all(dir);
  }
  BoardNumber = 0;
}
