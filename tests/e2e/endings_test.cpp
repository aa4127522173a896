// Endings the caller does not choose by a key: the caller hangs up, or the
// caller's time runs out. Each gives its exit code,
// one entry in the error log, the host's EXITINFO.BBS back, and no half
// entry in the list or the message base.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/ending_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

TEST_F(Endings, CallerHangingUpInTheFormIsACarrierLoss) {
  for (CallerLine line : {CallerLine::Socket, CallerLine::Pty}) {
    SCOPED_TRACE(line == CallerLine::Socket ? "socket" : "pty");
    node.Remove("Vant01.ERR");
    DoorProcess door(node, CallerOptions(node, line));
    IntoTheForm(door);
    door.HangUp();
    ExpectEnding(door, 1, "Carrier Lost");
  }
}

TEST_F(Endings, OneMinuteLeftEndsAtTheFirstTick) {
  DropFileCaller caller;
  caller.minutes = 1;
  node.Write("DOOR.SYS", GapDoorSys(caller));
  DoorProcess door(node, CallerOptions(node));
  ExpectEnding(door, 2, "Time Limit Exceeded");
}

// What a BBS sees when the door cannot start: each refusal has its exit code
// and its log, and the host's EXITINFO.BBS is as it was or back in its layout.
enum class HostRecord { Untouched, Restored, Missing };

struct Refusal {
  const char* name;
  void (*prepare)(const NodeDirectory& node, DoorOptions& options);
  int code;
  std::vector<std::string> reasons;  // the Vant01.ERR entries; %DIR% is the node directory
  const char* run_time_error;  // the Vant01.LOG text, or "" for none
  HostRecord host_record;
  std::string standard_error = "";  // what the sysop reads at the shell; %DIR% as above
  const char* on_screen = "";       // a text the sysop's screen keeps at the end
};

// The text with %DIR% replaced by the node directory.
std::string InNode(std::string text, const NodeDirectory& node) {
  if (std::size_t at = text.find("%DIR%"); at != std::string::npos) text.replace(at, 5, node.path());
  return text;
}

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

const Refusal kRefusals[] = {
    {"NoDropFile", [](const NodeDirectory& node, DoorOptions&) { node.Remove("DOOR.SYS"); }, 4,
     {"Cannot Find Door.Sys"}, "", HostRecord::Restored},
    {"NoExitInfo", [](const NodeDirectory& node, DoorOptions&) { node.Remove("EXITINFO.BBS"); }, 5,
     {"Cannot Find ExitInfo.Bbs"}, "", HostRecord::Missing},
    // Before the configuration is read the door's exit procedure is not yet
    // the program's, so this earliest refusal leaves only its code.
    {"SemaphoreDirectoryMissing",
     [](const NodeDirectory&, DoorOptions& options) { options.environment.emplace_back("RASEM", "/nonexistent/sem"); },
     6, {}, "", HostRecord::Untouched},
    {"SystemDirectoryMissing",
     [](const NodeDirectory&, DoorOptions& options) { options.environment.emplace_back("QUICK", "/nonexistent/qbbs"); },
     6, {"Directory Change/Read Error"}, "", HostRecord::Restored},
    // A line that does not open is a failure, said where the sysop looks,
    // with the setting and what chose it.
    {"LineCannotBeOpened",
     [](const NodeDirectory&, DoorOptions& options) { options.comm_setting = "serial:/nonexistent/tty"; }, 11,
     {"The caller's line serial:/nonexistent/tty (MX_COMM) cannot be opened: /nonexistent/tty: No such file or "
      "directory",
      "Cannot Open Caller's Line"},
     "", HostRecord::Restored,
     "vantrell: The caller's line serial:/nonexistent/tty (MX_COMM) cannot be opened: /nonexistent/tty: No such "
     "file or directory\n",
     "Fossil not installed"},
    {"SocketNotOpen",
     [](const NodeDirectory&, DoorOptions& options) {
       options.comm_setting = "socket:9";
       options.comm_as_option = true;
     },
     11,
     {"The caller's line socket:9 (--comm) cannot be opened: socket: not an open socket",
      "Cannot Open Caller's Line"},
     "", HostRecord::Restored,
     "vantrell: The caller's line socket:9 (--comm) cannot be opened: socket: not an open socket\n"},
    {"NoConfiguration", [](const NodeDirectory& node, DoorOptions&) { node.Remove("VANTRELL.CFG"); }, 2,
     {"VANTRELL.CFG is missing in %DIR%: start the door in its own directory, or give that directory with --dir"},
     "", HostRecord::Untouched,
     "vantrell: VANTRELL.CFG is missing in %DIR%: start the door in its own directory, or give that directory "
     "with --dir\n"},
};

class StartUpRefusals : public Endings, public ::testing::WithParamInterface<Refusal> {};

INSTANTIATE_TEST_SUITE_P(Refusals, StartUpRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StartUpRefusals, EndWithTheirCodeAndLog) {
  const Refusal& refusal = GetParam();
  DoorOptions options = CallerOptions(node);
  refusal.prepare(node, options);
  DoorProcess door(node, options);
  EXPECT_EQ(door.WaitExit(), refusal.code) << door.StandardError();
  EXPECT_EQ(door.ReceivedText(), "") << "the caller got something before the door was ready";
  std::vector<std::string> reasons;
  for (const std::string& reason : refusal.reasons) reasons.push_back(InNode(reason, node));
  EXPECT_EQ(ErrorLogReasons(node), reasons);
  const std::string log = node.Read("Vant01.LOG").value_or("");
  if (*refusal.run_time_error)
    EXPECT_NE(log.find(refusal.run_time_error), std::string::npos) << log;
  else
    EXPECT_EQ(log, "");
  switch (refusal.host_record) {
    case HostRecord::Untouched: EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfo())); break;
    case HostRecord::Restored:
      EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
      break;
    case HostRecord::Missing: EXPECT_FALSE(node.Exists("EXITINFO.BBS")); break;
  }
  EXPECT_FALSE(node.Exists("EXITINFO.276"));
  EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
  EXPECT_EQ(door.StandardErrorText(), InNode(refusal.standard_error, node));
  EXPECT_NE(door.Screen().find(refusal.on_screen), std::string::npos) << Printable(door.Screen());
}

TEST_F(Endings, MissingListIsARunTimeErrorAfterTheQuestion) {
  node.Remove("VANTRELL.DAT");
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("C");
  EXPECT_EQ(door.WaitExit(), 2) << door.StandardError();
  const std::string log = node.Read("Vant01.LOG").value_or("");
  EXPECT_NE(log.find("   Error : 2 ("), std::string::npos) << log;
  EXPECT_NE(log.find("   DOS ERROR : File not found\r\n"), std::string::npos) << log;
  EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{});
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_FALSE(node.Exists("VANTRELL.DAT"));
}

}  // namespace
}  // namespace e2e
