// The door started the ways today's Linux BBSes start a native door, with one
// command line and nothing around it: the door's own directory by --dir, the
// host's drop file in a per-node directory, and the caller on standard input
// and output, on an inherited socket, or on a TCP port the host listens on.
// Each plays one short session and checks the exit code and the files.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"


namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<Board> kBoards = {
    {"Copper Kettle", "555-318-0925", "9600", "Brassworks", "Bisbee, AZ", "Dell Ashgrove", "NNY", "Mining history", ""},
    {"Blue Heron", "555-615-3309", "16800", "Oakmoss", "Savannah, GA", "Ruth Calloway"},
};

const Board kAdded = {"Harbor Lights", "555-123-4567", "14400", "Lighthouse", "Gloucester, MA",
                      "Pat Quill", "NNN", "Fishing news", ""};

// A whole file written, or read (empty when missing), outside the node directory.
void WriteTo(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::string ReadFrom(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The door's own directory as a sysop sets it up beside the host: the shipped
// samples without the host's files, board 0 (these hosts write no
// EXITINFO.BBS) and a list of two boards.
std::string InstallDoor(const NodeDirectory& node) {
  const std::string dir = node.root() + "/doors/vantrell";
  fs::create_directories(dir);
  fs::copy(ExampleDirectory(), dir, fs::copy_options::recursive);
  fs::remove(dir + "/DOOR.SYS");
  fs::remove(dir + "/EXITINFO.BBS");
  WriteTo(dir + "/VANTRELL.CFG",
                           "0;    no announcements\r\n.;\r\nmsgbase;\r\n\"\"\r\n");
  WriteTo(dir + "/VANTRELL.DAT", BoardListFile(kBoards));
  return dir;
}

// A 52-line DOOR.SYS as a Unix host writes it: the GAP lines, then the
// extended ones; line 1 COM0: for a caller that is not on a serial port.
std::string DoorSys52(const std::string& port) {
  std::string file = GapDoorSys({.port = port});
  const char* more[] = {"Y",   "Y",   "N",  "7", "12-22-26", "", "", "0", "0", "0", "", "", "0", "0", "0", "0",
                        "N",   "N",   "0",  "0", "0",        "", "", "", "", "", "", "", "", "", "JANE"};
  for (const char* line : more) file += std::string(line) + "\r\n";
  return file;
}

// DOOR32.SYS for Jane on comm type and handle, node 1 (or the one given),
// with the minutes left given.
std::string Door32(int comm_type, int handle, int node = 1, const std::string& minutes = "60") {
  return std::to_string(comm_type) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nSome BBS 1.0\r\n12\r\nJane Caller\r\nJaney\r\n100\r\n" + minutes + "\r\n1\r\n" +
         std::to_string(node) + "\r\n";
}

// Menu, the list, one board added and saved, and Q.
void PlayShortSession(DoorProcess& door) {
  ASSERT_TRUE(EnterInColor(door));
  door.Send("L");
  ASSERT_TRUE(door.WaitFor("Blue Heron"));
  ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.Send("A");
  for (const auto& [prompt, typed] : std::vector<std::pair<std::string, std::string>>{
           {"Name of BBS: ", "Harbor Lights\r"},
           {"Modem Speed: ", "14400\r"},
           {"BBS Number:  ", "5551234567"},
           {"Software:    ", "Lighthouse\r"},
           {"Location:    ", "Gloucester, MA\r"},
           {"Sysop:       ", "Pat Quill\r"},
           {"Enter two lines of description", "Fishing news\r\r"},
           {"Pay ", "n"},
           {"CD-ROM ", "n"},
           {"Message Networks ", "n"},
           {"Have you entered everything correctly (Y/n) ", "y"}}) {
    ASSERT_TRUE(door.WaitFor(prompt));
    door.Send(typed);
  }
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.Send("q");
  ASSERT_TRUE(door.WaitFor("Returning to Bbs"));
}

// The names in a directory.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The door kept to its own directory: the list gained the board, and the
// node directory holds the host's drop file alone.
void ExpectSavedAndTidy(const NodeDirectory& node, const std::string& door_dir, const std::string& drop_file) {
  EXPECT_EQ(ReadFrom(door_dir + "/VANTRELL.DAT"), BoardListFile(kBoards) + BoardLine(kAdded));
  EXPECT_EQ(Entries(node.path()), std::set<std::string>{drop_file});
}

// (a) The caller on standard input and output, a pty (a "stdio" door); the
// 52-line door.sys in the node's directory; the door's directory by --dir.
TEST(LinuxHosts, StdioOnAPtyWithDoorSysInTheNodeDirectory) {
  NodeDirectory node;
  const std::string door_dir = InstallDoor(node);
  node.Write("door.sys", DoorSys52("COM0:"));
  auto door = DoorProcess::OnTerminal(node, {DoorBinary(), "/N1", "--comm", "stdio", "--dir", door_dir,
                                             "--dropfile", node.File("door.sys"), "--home", node.path()});
  PlayShortSession(*door);
  EXPECT_EQ(door->WaitExit(), 0);
  EXPECT_EQ(door->ReceivedText().find("vantrell:"), std::string::npos);
  ExpectSavedAndTidy(node, door_dir, "door.sys");
}

// (b) DOOR32.SYS naming the caller's socket, inherited as a descriptor.
TEST(LinuxHosts, Door32SysNamesTheInheritedSocket) {
  NodeDirectory node;
  const std::string door_dir = InstallDoor(node);
  node.Write("door32.sys", Door32(2, InheritedSocketDescriptor()));
  DoorOptions options;
  options.line = CallerLine::Socket;
  options.screen = SysopScreen::None;
  options.comm_setting = "";  // nothing but DOOR32.SYS names the line
  options.arguments = {"--dir", door_dir, "--dropfile", node.File("door32.sys")};
  DoorProcess door(node, options);
  PlayShortSession(door);
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_EQ(door.StandardError(), "");
  ExpectSavedAndTidy(node, door_dir, "door32.sys");
}

// (c) The host listens on loopback and hands the door the port; the door
// connects to it (--comm tcp:127.0.0.1:PORT) and reads the drop file it is given.
TEST(LinuxHosts, TheDoorConnectsToThePortTheHostGives) {
  NodeDirectory node;
  const std::string door_dir = InstallDoor(node);
  node.Write("DOOR.SYS", DoorSys52("COM1:"));
  DoorOptions options;
  options.line = CallerLine::Tcp;
  options.screen = SysopScreen::None;
  options.comm_as_option = true;
  options.arguments = {"--node", "2", "--dir", door_dir, "--dropfile", node.File("DOOR.SYS")};
  DoorProcess door(node, options);
  PlayShortSession(door);
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
  EXPECT_EQ(door.StandardError(), "");
  ExpectSavedAndTidy(node, door_dir, "DOOR.SYS");
}

// (d) The host's hang-up: the connection closes, SIGHUP follows, and SIGTERM
// would come a few seconds later. The door is gone before that, with exit
// code 1, EXITINFO.BBS given back whole and the list untouched.
TEST(LinuxHosts, TheHostsHangUpSequenceEndsTheDoorBeforeTheTerminateSignal) {
  NodeDirectory node;
  PrepareNode(node);  // board 1 and a host's EXITINFO.BBS beside the drop file
  node.Remove("DOOR.SYS");
  node.Write("door32.sys", Door32(2, InheritedSocketDescriptor()));
  const std::optional<std::string> list = node.Read("VANTRELL.DAT");
  DoorOptions options = CallerOptions(node);
  options.comm_setting = "";
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  door.Send("a");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  door.Send("Half Done");
  door.WaitQuiet(100ms);
  door.HangUp();
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(3s), 1) << "still running when the SIGTERM would come";
  EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{"Carrier Lost"});
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
  EXPECT_FALSE(node.Exists("EXITINFO.276"));
  EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
  EXPECT_EQ(door.StandardError(), "");
}

// A host whose stdio door gets a DOOR32.SYS with no handle (-1 on line 2,
// as ENiGMA½ writes it): the line the set-up names is the caller's, and the
// handle is no reason to refuse. Without a named line there is no line.
TEST(LinuxHosts, Door32SysWithoutAHandleOnAStdioDoor) {
  NodeDirectory node;
  const std::string door_dir = InstallDoor(node);
  node.Write("door32.sys", Door32(2, -1, 3));
  auto door = DoorProcess::OnTerminal(node, {DoorBinary(), "--comm", "stdio", "--dir", door_dir, "--node", "3",
                                             "--dropfile", node.File("door32.sys"), "--home", node.path()});
  PlayShortSession(*door);
  EXPECT_EQ(door->WaitExit(), 0);
  ExpectSavedAndTidy(node, door_dir, "door32.sys");

  DoorOptions options;
  options.screen = SysopScreen::None;
  options.comm_setting = "";
  options.arguments = {"--dir", door_dir, "--dropfile", node.File("door32.sys")};
  DoorProcess unnamed(node, options);
  EXPECT_EQ(unnamed.WaitExit(), 4) << unnamed.StandardError();
  EXPECT_EQ(ErrorLogReasons(node, "03"),
            (std::vector<std::string>{"Cannot Read Door32.Sys " + node.File("door32.sys") +
                                          ": line 2 (comm handle) is -1, no handle: name the caller's line with "
                                          "--comm or MX_COMM",
                                      "Cannot Find Door.Sys"}));
}

// The node of DOOR32.SYS names every log of the call, also the entries of a
// drop file or an EXITINFO.BBS the door cannot use.
TEST(LinuxHosts, Door32SysNodeNamesTheErrorLogOfEveryRefusal) {
  struct Case {
    const char* name;
    std::string door32;
    bool exit_info;
    int code;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"a bad minutes line", Door32(2, InheritedSocketDescriptor(), 3, "soon"), true, 4,
       {"Cannot Read Door32.Sys ./door32.sys: line 9 (minutes left) is not a number from 0 to 32767: |soon|",
        "Cannot Find Door.Sys"}},
      {"no EXITINFO.BBS", Door32(2, InheritedSocketDescriptor(), 3), false, 5, {"Cannot Find ExitInfo.Bbs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDirectory node;
    PrepareNode(node);  // board 1 on a Hudson base
    node.Remove("DOOR.SYS");
    if (!c.exit_info) node.Remove("EXITINFO.BBS");
    node.Write("door32.sys", c.door32);
    DoorOptions options = CallerOptions(node);
    options.comm_setting = "";
    DoorProcess door(node, options);
    EXPECT_EQ(door.WaitExit(), c.code) << door.StandardError();
    EXPECT_EQ(ErrorLogReasons(node, "03"), c.reasons);
    EXPECT_FALSE(node.Exists("Vant01.ERR"));
  }
}

// A set-up that gives the telnet option's value as a word of its own gets
// what it typed: with the layer off, the bytes of a telnet command are keys,
// and the C after them answers the display-mode question.
TEST(LinuxHosts, TelnetOffAsASeparateWordKeepsTheTelnetLayerOff) {
  NodeDirectory node;
  PrepareNode(node);
  DoorOptions options = CallerOptions(node);
  options.arguments = {"/N1", "--telnet", "off"};
  DoorProcess door(node, options);
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("\xff\xfb" "C");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
}

// A mistyped door set-up on a "stdio" door: standard error is the caller's
// pty, so the refusal stays off it; the host gets exit code 64.
TEST(LinuxHosts, ABadOptionIsNotShownToACallerOnStandardError) {
  NodeDirectory node;
  auto door = DoorProcess::OnTerminal(node, {DoorBinary(), "--comm", "stdio", "--dropfle", "door.sys"});
  EXPECT_EQ(door->WaitExit(), 64);
  EXPECT_EQ(door->Received(), "");
  EXPECT_EQ(Entries(node.path()), std::set<std::string>{});
}

// A Unix host's DOOR.SYS says COM0: for a caller on standard input and
// output; the line the host names wins, so the caller gets the session.
TEST(LinuxHosts, Com0InDoorSysWithANamedLineReachesTheCaller) {
  NodeDirectory node;
  PrepareNode(node, {.port = "COM0:"});
  DoorOptions options = CallerOptions(node, CallerLine::Stdio);
  DoorProcess door(node, options);
  ASSERT_TRUE(EnterInColor(door));
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
}

}  // namespace
}  // namespace e2e
