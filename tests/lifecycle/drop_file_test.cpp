/*
 * Writes drop files into a scratch directory, calls GetDorinfo on them and checks what it leaves
 * in the global Session, how it ends and what it logs. Most inputs are fixtures or generated files
 * with single lines changed, and a summary string compares many fields at once. Session outlives a
 * case, so table tests assign a fresh DoorSession before the call wherever leftovers could matter.
 * Options taken from a command line are kept outside Session and survive that reset, so the
 * DOOR32.SYS fixture clears them when a test ends.
 */
#include "lifecycle/drop_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lifecycle/command_line.h"
#include "tests/support/kit_fixture.h"
#include "platform/system_info.h"
#include "session/door_session.h"
#include "lifecycle/startup.h"

using namespace vantrell;

namespace {

// Opened in binary so the CR LF line ends arrive unchanged. A missing fixture gives an empty
// string, which shows up as a failed comparison and not as an error here.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/tests/lifecycle/data/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The drop file with line `number` (from 1) replaced; lines end in CR LF.
std::string WithLine(const std::string& file, int number, const std::string& value) {
  // Copies the file line by line and swaps in value when the count matches. The last line must end
  // in CR LF too, because start moves on from the found position. A number past the last line
  // leaves the text as it was.
  std::string result;
  std::size_t start = 0;
  for (int line = 1; start < file.size(); ++line) {
    std::size_t end = file.find("\r\n", start);
    result += (line == number ? value : file.substr(start, end - start)) + "\r\n";
    start = end + 2;
  }
  return result;
}

// The first count lines of a drop file.
std::string FirstLines(const std::string& file, int count) {
  // Moves end past one CR LF per round, so the result keeps the line ends of the lines it holds.
  // The file must have at least count lines.
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

// The caller and connection fields in one line, for whole-record comparisons.
std::string Summary() {
  // CommPort counts from 0, so a value of 1 is shown as COM2. For a local call the port is left
  // out of the comparison.
  std::string port = Session.LocalMode ? "local" : "COM" + std::to_string(Session.CommPort + 1);
  return Session.UserName.str() + "|" + Session.UserFirstName.str() + "|" + Session.UserLocation.str() + "|" +
         std::to_string(Session.SecurityLevel) + "|" + std::to_string(Session.MinutesLeft) + "|" +
         Session.BaudText.str() + "|" + (Session.DisplayMode == DisplayMode::Color ? "color" : "ascii") + "|" +
         port + "|" + Session.BbsName.str() + "|" + Session.SysopName.str();
}

}  // namespace

class DropFileTest : public KitTest {};

TEST_F(DropFileTest, ReadsEachLayout) {
  struct Case {
    const char* fixture;
    std::string summary;
  };
  // The short RemoteAccess 1.11 layout carries neither city nor security level, so its caller gets
  // "Unknown" and 0. The file gives no BBS or sysop name to any of the three, which keep "BBS" and
  // "Sysop".
  const Case cases[] = {
      {"door_gap.sys",
       "Mary-Ann O'neil|Mary-Ann|Springfield, OR|110|45|19200 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"door_ra200.sys",
       "MARY-ANN o'NEIL|MARY-ANN|Portland, OR|20|30|14400 BAUD,N,8,1|color|COM1|BBS|Sysop"},
      {"door_ra111.sys", "Mary-Ann O'neil|Mary-Ann|Unknown|0|12|9600 BAUD,N,8,1|color|COM3|BBS|Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Without a fresh session, a field the reader failed to set could pass on the value of the
    // case before.
    Session = DoorSession{};
    WriteFile("DOOR.SYS", Fixture(c.fixture));
    GetDorinfo("");
    EXPECT_EQ(Summary(), c.summary);
  }
}

// Each case changes as little as it can in a file that reads well, so a difference in the summary
// points at one rule.
TEST_F(DropFileTest, EdgeCasesOfTheLines) {
  const std::string gap = Fixture("door_gap.sys");
  const std::string ra200 = Fixture("door_ra200.sys");
  const std::string ra111 = Fixture("door_ra111.sys");
  struct Case {
    const char* what;
    std::string file;
    std::string summary;
  };
  const Case cases[] = {
      {"GAP COM0: is local", WithLine(gap, 1, "COM0:"),
       "Mary-Ann O'neil|Mary-Ann|Springfield, OR|110|45|19200 BAUD,N,8,1|color|local|BBS|Sysop"},
      // Only the 5th character counts: a two-digit port is not read as GAP/PCBoard.
      {"COM12: is a caller's name", WithLine(gap, 1, "COM12:"),
       "Com12:|Com12:|Unknown|0|1|8 BAUD,N,8,1|ascii|local|BBS|Sysop"},
      {"RA 2.00 COM0 is local", WithLine(ra200, 1, "COM0"),
       "MARY-ANN o'NEIL|MARY-ANN|Portland, OR|20|30|14400 BAUD,N,8,1|color|local|BBS|Sysop"},
      {"RA 2.00 COM2", WithLine(ra200, 1, "COM2"),
       "MARY-ANN o'NEIL|MARY-ANN|Portland, OR|20|30|14400 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"COM12 is a caller's name", "COM12\r\n2\r\n2400\r\n30\r\nG\r\n",
       "Com12|Com12|Unknown|0|30|2400 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"minutes 0 end the call later, by the time limit", WithLine(gap, 19, "0"),
       "Mary-Ann O'neil|Mary-Ann|Springfield, OR|110|0|19200 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"GAP name in capitals", WithLine(gap, 10, "JOHN SMITH"),
       "John Smith|John|Springfield, OR|110|45|19200 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"RA 2.00 name in capitals", WithLine(ra200, 10, "JOHN SMITH"),
       "JOHN SMITH|JOHN|Portland, OR|20|30|14400 BAUD,N,8,1|color|COM1|BBS|Sysop"},
      {"RA 1.11 name in capitals", WithLine(ra111, 1, "JOHN SMITH"),
       "John Smith|John|Unknown|0|12|9600 BAUD,N,8,1|color|COM3|BBS|Sysop"},
      {"a name that starts with a blank", WithLine(ra200, 10, " JOHN"),
       " JOHN| JOHN|Portland, OR|20|30|14400 BAUD,N,8,1|color|COM1|BBS|Sysop"},
      {"GRAPHICS", WithLine(gap, 20, "GRAPHICS"),
       "Mary-Ann O'neil|Mary-Ann|Springfield, OR|110|45|19200 BAUD,N,8,1|color|COM2|BBS|Sysop"},
      {"gr in small letters", WithLine(gap, 20, "gr"),
       "Mary-Ann O'neil|Mary-Ann|Springfield, OR|110|45|19200 BAUD,N,8,1|ascii|COM2|BBS|Sysop"},
      {"NG", WithLine(ra200, 20, "NG"),
       "MARY-ANN o'NEIL|MARY-ANN|Portland, OR|20|30|14400 BAUD,N,8,1|ascii|COM1|BBS|Sysop"},
      {"RA 1.11 port 0 is local", WithLine(ra111, 2, "0"),
       "Mary-Ann O'neil|Mary-Ann|Unknown|0|12|9600 BAUD,N,8,1|color|local|BBS|Sysop"},
      {"RA 1.11 port that is no number", WithLine(ra111, 2, "3 "),
       "Mary-Ann O'neil|Mary-Ann|Unknown|0|12|9600 BAUD,N,8,1|color|local|BBS|Sysop"},
      {"a file that ends after the last line used", "COM1:\r\n38400\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nAnn\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n9\r\n\r\n",
       "Ann|Ann||0|9| BAUD,N,8,1|ascii|COM1|BBS|Sysop"},
      {"lone LF line ends", "COM0\n2400\n\n\n\n\n\n\n\nAnn\nHere\n\n\n\n10\n\n\n\n20\nGR\n",
       "Ann|Ann|Here|10|20|2400 BAUD,N,8,1|color|local|BBS|Sysop"},
      {"a 40-character city and name", WithLine(WithLine(gap, 11, std::string(40, 'c')), 10, std::string(40, 'N')),
       "N" + std::string(34, 'n') + "|N" + std::string(34, 'n') + "|" + std::string(40, 'c') +
           "|110|45|19200 BAUD,N,8,1|color|COM2|BBS|Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session = DoorSession{};
    WriteFile("DOOR.SYS", c.file);
    GetDorinfo("");
    EXPECT_EQ(Summary(), c.summary);
  }
}

// A file that cannot be understood ends the door with the same exit code as an absent one; the
// logged reason is what tells the cases apart.
TEST_F(DropFileTest, AFileNoLayoutReadsEndsLikeAMissingOne) {
  const std::string gap = Fixture("door_gap.sys");
  struct Case {
    const char* what;
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {"empty", "", "it has 0 lines, its layout needs 5"},
      {"only line ends", std::string(40, '\n'), "line 4 (minutes left) is not a number"},
      {"a program file", std::string("\x7f" "ELF\x02\x01\x01\0\r\n", 10) + gap, "line 1 is no port and no caller's name"},
      {"12 lines of 21", FirstLines(gap, 12), "it has 12 lines, its layout needs 20"},
      {"RA 1.11 without its graphics line", "JOHN SMITH\r\n1\r\n2400\r\n30\r\n", "it has 4 lines, its layout needs 5"},
      {"minutes with a trailing blank", WithLine(gap, 19, "45 "), "line 19 (minutes left) is not a number"},
      {"RA 1.11 minutes in words", "JOHN SMITH\r\n1\r\n2400\r\nthirty\r\nG\r\n\r\n",
       "line 4 (minutes left) is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session = DoorSession{};
    // NodeText and LogPrefix decide the names of the logs read below: DEBUG01.MXD and Vant01.ERR.
    Session.DebugOn = true;
    Session.HomeDir = Home();
    Session.NodeText = "01";
    Session.LogPrefix = "Vant";
    Session.ProgramName = "Vantrell";
    WriteFile("DOOR.SYS", c.file);
    EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "exit 4");
    EXPECT_TRUE(ReadFile("DEBUG01.MXD").ends_with("Cannot read door.sys: " + c.reason + "\r\n"));
    // Only the end is compared, because Vant01.ERR is not removed between cases and may still hold
    // earlier entries.
    EXPECT_TRUE(ReadFile("Vant01.ERR").ends_with("   Cannot Read Door.Sys door.sys: " + c.reason + "\r\n\r\n"));
    std::filesystem::remove(dir_ / "DEBUG01.MXD");
  }
}

TEST_F(DropFileTest, FindsTheFileInTheConfiguredDirectory) {
  WriteFile("Nodes/Node1/DOOR.SYS", Fixture("door_ra111.sys"));
  const std::string absolute = Home() + "Nodes/Node1/";
  // The directory is found in another letter case, with DOS backslashes and a closing separator,
  // and as an absolute path.
  for (const std::string& path : {std::string("nodes/node1"), std::string("Nodes\\Node1\\"), absolute}) {
    SCOPED_TRACE(path);
    Session = DoorSession{};
    EXPECT_EQ(EndingOf([&] { GetDorinfo(path); }), "returned");
    EXPECT_EQ(Session.MinutesLeft, 12);
    // The search must leave the working directory where it was, since later relative paths depend
    // on it.
    EXPECT_EQ(std::filesystem::current_path(), dir_);
  }
}

// A directory without the file gives exit 4, whereas a directory that does not exist gives exit 6.
TEST_F(DropFileTest, MissingFileOrDirectoryEndsTheDoor) {
  Session.DebugOn = true;
  std::filesystem::create_directories(dir_ / "empty");
  EXPECT_EQ(EndingOf([] { GetDorinfo("empty"); }), "exit 4");
  // Compared before the next two calls, which could write to the same log.
  EXPECT_EQ(MaskTimes(ReadFile("DEBUG001.MXD")),
            " % MM-DD-YY  HH:MM:SS.hh   Looking for empty/door.sys\r\n"
            " % MM-DD-YY  HH:MM:SS.hh   Could not find empty/door.sys\r\n");
  EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "exit 4");
  EXPECT_EQ(EndingOf([] { GetDorinfo("missing"); }), "exit 6");
}

TEST_F(DropFileTest, AFileThatCannotBeReadIsARunTimeError) {
  WriteFile("DOOR.SYS", Fixture("door_gap.sys"));
  // The hook answers 100 for reads of DOOR.SYS and 0, meaning no fault, for anything else. The
  // file is found but unreadable, so the ending is a run-time error and not the exit 4 of a
  // missing file.
  SetFileFault([](std::string_view path, FileOp op) { return path.ends_with("DOOR.SYS") && op == FileOp::Read ? 100 : 0; });
  EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "run-time error 100");
}

// Startup with /N2 logs to DEBUG002.MXD. Once NodeText is "01" the steps go to DEBUG01.MXD, so the
// expected trace is both logs joined by a "--" line.
TEST_F(DropFileTest, AFixedRunTracesItsStepsInOrder) {
  WriteFile("Node1/DOOR.SYS", Fixture("door_ra200.sys"));
  const char* arguments[] = {"vantrell", "/debug", "/N2"};
  KitStartup(3, arguments);
  Session.NodeText = "01";
  Session.HostKind = BbsType::RA200;
  setenv("RA", "Node1", 1);
  GetDorinfo("Node1");
  std::string release = KernelRelease();
  std::string trace = MaskTimes(ReadFile("DEBUG002.MXD")) + "--\r\n" + MaskTimes(ReadFile("DEBUG01.MXD"));
  // The kernel release differs between machines, so it is replaced before comparing. An empty
  // release is left alone: find would match it at position 0 every time and the loop would not
  // end.
  for (std::size_t at; !release.empty() && (at = trace.find(release)) != std::string::npos;)
    trace.replace(at, release.size(), "RELEASE");
  EXPECT_EQ(trace, Fixture("debug_trace.mxd"));
}

// The number after the error is the position of the first character that does not convert: in "3 "
// the blank is character 2. The port is logged between bars so that such a blank can be seen. The
// door then goes on in local mode.
TEST_F(DropFileTest, ABadPortNumberIsLoggedWithItsPlace) {
  Session.DebugOn = true;
  WriteFile("DOOR.SYS", WithLine(Fixture("door_ra111.sys"), 2, "3 "));
  GetDorinfo("");
  std::string trace = MaskTimes(ReadFile("DEBUG001.MXD"));
  EXPECT_NE(trace.find(" % MM-DD-YY  HH:MM:SS.hh   Door.Sys is RemoteAccess 1.11 Style\r\n"
                       " % MM-DD-YY  HH:MM:SS.hh   Port : |3 |\r\n"
                       " % MM-DD-YY  HH:MM:SS.hh   Error Converting Port Number : 2\r\n"
                       " % MM-DD-YY  HH:MM:SS.hh   Local Mode\r\n"
                       " % MM-DD-YY  HH:MM:SS.hh   Succesfully read Door.Sys\r\n"),
            std::string::npos)
      << trace;
}

TEST_F(DropFileTest, ARemoteCallerGetsHardwareFlowControlUnlessOutputIsBuffered) {
  struct Case {
    const char* port;
    bool buffers;
    int requests;
  };
  for (const Case& c : {Case{"COM2:", false, 1}, Case{"COM2:", true, 0}, Case{"COM0:", false, 0}}) {
    SCOPED_TRACE(std::string(c.port) + (c.buffers ? " buffered" : ""));
    // The harness connection keeps its count from case to case, so it starts again from zero here.
    harness.connection().flow_control_requests = 0;
    Session.OutputBuffers = c.buffers;
    WriteFile("DOOR.SYS", WithLine(Fixture("door_gap.sys"), 1, c.port));
    GetDorinfo("");
    EXPECT_EQ(harness.connection().flow_control_requests, c.requests);
  }
}

namespace {

// A DOOR32.SYS as today's hosts write it; lines given replace the sample's.
std::string Door32(const std::vector<std::pair<int, std::string>>& changes = {}, int lines = 11) {
  std::vector<std::string> text = {"2", "5", "38400", "Mystic 1.12", "12", "Ray Mercer", "Sparky", "100", "45", "1", "3"};
  for (const auto& [number, value] : changes) text[static_cast<std::size_t>(number - 1)] = value;
  std::string file;
  for (int line = 0; line < lines; ++line) file += text[static_cast<std::size_t>(line)] + "\r\n";
  return file;
}

// What a DOOR32.SYS gave the session, in one line.
std::string Door32Summary() {
  return Session.UserName.str() + "|" + Session.UserFirstName.str() + "|" + Session.UserLocation.str() + "|" +
         std::to_string(Session.SecurityLevel) + "|" + std::to_string(Session.MinutesLeft) + "|" +
         Session.BaudText.str() + "|" + (Session.DisplayMode == DisplayMode::Color ? "color" : "ascii") + "|" +
         (Session.LocalMode ? "local" : Session.CallerLine.str()) + "|" + Session.NodeText.str() + "|" +
         Session.BbsName.str() + "|" + Session.SysopName.str();
}

// Every debug log in the directory, one after the other: a DOOR32.SYS's node
// names the log from the moment it is read.
std::string DebugLogs(const std::filesystem::path& dir) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".MXD") {
      std::ifstream in(entry.path(), std::ios::binary);
      text += std::string(std::istreambuf_iterator<char>(in), {});
      // Removing a log once it is read leaves the next case with its own entries. Directory order
      // is unspecified, so callers should search the joined text and not compare it whole.
      std::filesystem::remove(entry.path());
    }
  return text;
}

// Takes a command line as the door's main does.
void TakeArguments(std::vector<const char*> arguments) {
  // The first argument is the program's name, as in argv.
  arguments.insert(arguments.begin(), "vantrell");
  // No value means the door should go on running. A failed ASSERT leaves this helper only; the
  // calling test continues.
  ASSERT_EQ(TakeCommandLine(static_cast<int>(arguments.size()), arguments.data()), std::nullopt);
}

}  // namespace

// Provides a descriptor that is really open, because a DOOR32.SYS whose caller is on a closed one
// is refused.
class Door32Test : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    // A value from the surrounding environment would win over the line named in the drop file.
    unsetenv("MX_COMM");
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    handle_ = std::to_string(pair_[0]);
  }
  void TearDown() override {
    close(pair_[0]);
    close(pair_[1]);
    unsetenv("MX_COMM");
    // An empty command line replaces the options of this test, so that a --dropfile or --comm does
    // not reach the next one.
    TakeArguments({});
    DropFileTest::TearDown();
  }
  int pair_[2] = {-1, -1};
  std::string handle_;  // an open descriptor's number
};

TEST_F(Door32Test, ReadsTheCallerAndTheLineItNames) {
  struct Case {
    const char* what;
    std::string file;
    std::string summary;
  };
  // Comm type 2 becomes socket:, 1 becomes tty: and 0 is local. Node 3 is kept as "03", while 12
  // stays "12". Blanks around a number are accepted here, as in " 10 ", though DOOR.SYS refuses
  // "45 " for its minutes.
  const Case cases[] = {
      {"a telnet caller", Door32({{2, handle_}}),
       "Ray Mercer|Ray||100|45|38400 BAUD,N,8,1|color|socket:" + handle_ + "|03|BBS|Sysop"},
      {"a serial caller", Door32({{1, "1"}, {2, handle_}, {11, "12"}}),
       "Ray Mercer|Ray||100|45|38400 BAUD,N,8,1|color|tty:" + handle_ + "|12|BBS|Sysop"},
      // Standard output named as the handle: the caller is on stdio.
      {"handle 1", Door32({{2, "1"}}), "Ray Mercer|Ray||100|45|38400 BAUD,N,8,1|color|stdio|03|BBS|Sysop"},
      {"no real name: the handle", Door32({{1, "0"}, {6, ""}, {10, "0"}}),
       "Sparky|Sparky||100|45|38400 BAUD,N,8,1|ascii|local|03|BBS|Sysop"},
      // A local call names no descriptor, so none needs to be open.
      {"local, LF ends, blanks", "0 \n999\n0\nBBS\n1\nAnn Lee\n\n 10 \n20\n4\n1\n",
       "Ann Lee|Ann||10|20|0 BAUD,N,8,1|color|local|01|BBS|Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session = DoorSession{};
    WriteFile("door32.sys", c.file);
    EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "returned");
    EXPECT_EQ(Door32Summary(), c.summary);
  }
}

TEST_F(Door32Test, ABadFileEndsTheDoorNamingTheLine) {
  struct Case {
    std::string file;
    const char* logged;
  };
  // The message names the first line at fault, and for a value out of range also the limits and
  // the text found, between bars. Handle 999 is a valid number, but with the sample's comm type 2
  // it must also be an open descriptor.
  const Case cases[] = {
      {Door32({}, 10), "line 11 is missing"},
      {"", "line 1 is missing"},
      {Door32({{9, "45 min"}}), "line 9 (minutes left) is not a number from 0 to 32767: |45 min|"},
      {Door32({{1, "3"}}), "line 1 (comm type) is not a number from 0 to 2: |3|"},
      {Door32({{10, "-1"}}), "line 10 (emulation) is not a number from 0 to 4: |-1|"},
      {Door32({{2, "999"}}), "line 2 (comm handle) names descriptor 999, which is not open"},
  };
  Session.DebugOn = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    WriteFile("DOOR32.SYS", c.file);
    EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "exit 4");
    const std::string logged = DebugLogs(dir_);
    EXPECT_NE(logged.find(std::string("Cannot read door32.sys: ") + c.logged), std::string::npos) << logged;
  }
}

TEST_F(Door32Test, WhichFileIsRead) {
  // Comm type 0 spares the file an open descriptor. Its 32 minutes against the 45 of the DOOR.SYS
  // written later show which of the two was read.
  WriteFile("Node3/DOOR32.SYS", Door32({{1, "0"}, {9, "32"}}));
  Session = DoorSession{};
  GetDorinfo("Node3");
  EXPECT_EQ(Session.MinutesLeft, 32);

  // DOOR.SYS beside it is read as always.
  WriteFile("Node3/door.sys", Fixture("door_gap.sys"));
  Session = DoorSession{};
  GetDorinfo("Node3");
  EXPECT_EQ(Session.MinutesLeft, 45);

  // --dropfile wins, in any case of the name, and tells the two apart by content.
  for (const char* name : {"node3/door32.sys", "NODE3/DOOR.SYS"}) {
    SCOPED_TRACE(name);
    TakeArguments({"--dropfile", name});
    Session = DoorSession{};
    // This directory does not exist and would end the door by itself, so returning shows that
    // --dropfile is used in its place.
    GetDorinfo("missing-directory");
    EXPECT_EQ(Session.MinutesLeft, std::string_view(name).ends_with("32.sys") ? 32 : 45);
  }
  // A named file that is not there ends the door like any missing drop file.
  TakeArguments({"--dropfile", "Node3/drop.txt"});
  EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "exit 4");
}

TEST_F(Door32Test, TheSysopsLineWinsAndTheLogSaysWhoChoseIt) {
  struct Case {
    const char* what;
    std::vector<const char*> arguments;
    std::string file_name;
    std::string file;
    std::string line;
    const char* logged;
  };
  // The order is --comm, then MX_COMM, then the drop file. In the first two cases the line is
  // stdio either way, so just the logged source tells them apart. In the third, the closed handle
  // 999 does no harm because the file's line is not used.
  const Case cases[] = {
      {"MX_COMM over COM0:", {}, "DOOR.SYS", WithLine(Fixture("door_gap.sys"), 1, "COM0:"), "stdio",
       "Caller's line : stdio (MX_COMM)"},
      {"--comm over COM0:", {"--comm", "stdio"}, "DOOR.SYS", WithLine(Fixture("door_gap.sys"), 1, "COM0:"), "stdio",
       "Caller's line : stdio (--comm)"},
      {"--comm over DOOR32.SYS", {"--comm", "tcp:127.0.0.1:5001"}, "DOOR32.SYS", Door32({{2, "999"}}),
       "tcp:127.0.0.1:5001", "Caller's line : tcp:127.0.0.1:5001 (--comm)"},
      {"DOOR32.SYS's line", {}, "DOOR32.SYS", Door32({{2, handle_}}), "socket:" + handle_,
       "(DOOR32.SYS)"},
  };
  Session.DebugOn = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A DOOR.SYS left by an earlier case would be read in preference to this case's DOOR32.SYS.
    std::filesystem::remove(dir_ / "DOOR.SYS");
    std::filesystem::remove(dir_ / "DOOR32.SYS");
    setenv("MX_COMM", "stdio", 1);
    TakeArguments(c.arguments);
    // The drop file's own line counts only when neither the option nor the variable is set.
    if (c.arguments.empty() && c.file_name == "DOOR32.SYS") unsetenv("MX_COMM");
    WriteFile(c.file_name, c.file);
    Session = DoorSession{};
    // The reset in the line before also cleared the debug switch, and without it there would be no
    // log to search.
    Session.DebugOn = true;
    EXPECT_EQ(EndingOf([] { GetDorinfo(""); }), "returned");
    EXPECT_FALSE(Session.LocalMode);
    EXPECT_EQ(Session.CallerLine, c.line);
    const std::string logged = DebugLogs(dir_);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  }
}
