// End-to-end fixtures: the drop files and exchange files a BBS leaves in a
// node directory before it starts the door.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/support/door_process.h"

namespace e2e {

// The caller as a GAP/PCBoard style DOOR.SYS describes it.
struct DropFileCaller {
  std::string port = "COM1:";  // line 1; "COM0:" is a local call
  std::string speed = "38400";
  std::string name = "JANE CALLER";
  std::string city = "Salem, MA";
  int security = 100;
  int minutes = 60;
  std::string graphics = "GR";
};

// The 21 CR LF lines of a GAP/PCBoard style DOOR.SYS.
std::string GapDoorSys(const DropFileCaller& caller = {});

// A QuickBBS 2.76 EXITINFO.BBS record (702 bytes): every text field holds a
// valid text, every other byte a pattern, and ExternalLogoff (offset 700) is 1.
std::string QuickBbs276ExitInfo();

// What the host must find again after a run that changed nothing: the record
// above with ExternalLogoff cleared.
std::string QuickBbs276ExitInfoAfterRun();

// A record of any size holding the byte pattern only.
std::string PatternRecord(std::size_t size);

// One board of VANTRELL.DAT, in the file's field order.
struct Board {
  std::string name, number, speed, software, location, sysop;
  std::string attributes = "NNN";  // Pay, CD-ROM, message networks
  std::string description1, description2;
};

// The line of VANTRELL.DAT for a board, CR LF included.
std::string BoardLine(const Board& board);
std::string BoardListFile(const std::vector<Board>& boards);

// A node as a BBS leaves it for a remote caller: the shipped samples, a
// GAP/PCBoard DOOR.SYS for a caller on COM1, and a QuickBBS 2.76
// EXITINFO.BBS.
void PrepareNode(const NodeDirectory& node, const DropFileCaller& caller = {});

// The door's options for a caller on the line given; QUICK names the node
// directory, as a QuickBBS host sets it.
DoorOptions CallerOptions(const NodeDirectory& node, CallerLine line = CallerLine::Socket);

// A text of the sample menu: the menu is on the caller's screen.
inline constexpr std::string_view kMenuShown = "Press the letter of your choice.";

// The reasons logged in the node's Vant01.ERR (or the error log of the node
// number given), in order; the header and the form of every entry are
// checked on the way.
std::vector<std::string> ErrorLogReasons(const NodeDirectory& node, const std::string& node_number = "01");

// Answers the display-mode question with Color and waits for the menu.
::testing::AssertionResult EnterInColor(DoorProcess& door);

// At the menu, fills the entry form with the board "Harbor Lights" (14400,
// 555-123-4567, Lighthouse, Gloucester, MA, Pat Quill, "Fishing news", NYY)
// up to the question whether everything is correct.
::testing::AssertionResult FillHarborLights(DoorProcess& door);

// Every door, at the menu, adds the board of its own name through the form
// and announces it: all wait at each question before any gets its answer, so
// the last answers reach the nodes together. Then each is back at the menu
// and quits. The boards are alike but for their names: 555-000-1111, 9600,
// the software given, "Here", "Sam".
::testing::AssertionResult AddBoardsTogether(std::span<const std::unique_ptr<DoorProcess>> doors,
                                             std::span<const std::string> names, std::string_view software,
                                             std::chrono::milliseconds wait = 5s);

}  // namespace e2e
