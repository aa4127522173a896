// The kit's one record of the current run: the caller, the host BBS, the node,
// the port, the paths and the settings the application hands to the kit.
#pragma once

#include <array>
#include <cstdint>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace session {

// How the caller's screen is driven (chosen by the display-mode question).
enum class DisplayMode : std::uint8_t { Ascii = 0, Color = 1, Mono = 5 };

// The EXITINFO.BBS layouts the host can have written.
enum class BbsType : std::uint8_t { BbsTypeNone, RA110, RA200, QBBS275, QBBS276, QBBS280, SBBS117 };

// RA110 or RA200.
bool IsRemoteAccessHost(BbsType kind);
// QBBS275, QBBS276 or QBBS280.
bool IsQuickBbsHost(BbsType kind);

constexpr std::size_t kExitInfoRA200Size = 2363;

using ExitInfoImage = std::array<std::uint8_t, kExitInfoRA200Size>;

struct DoorSession {
  // The caller.
  BoundedText<35> UserName;
  BoundedText<35> UserFirstName;   // UserName up to its first blank
  BoundedText<255> UserLocation;
  std::int16_t SecurityLevel = 0;
  std::int16_t MinutesLeft = 5;
  BoundedText<35> BaudText;        // speed + " BAUD,N,8,1"
  vantrell::DisplayMode DisplayMode = vantrell::DisplayMode::Ascii;
  BoundedText<8> FlagsA, FlagsB, FlagsC, FlagsD;
  ExitInfoImage ExitInfoRecord{};  // last EXITINFO.BBS read by the display files

  // The host BBS.
  BoundedText<255> BbsName;
  BoundedText<35> SysopName;
  BbsType HostKind = BbsType::BbsTypeNone;
  bool ExitInfoConverted = false;  // must be converted back at exit

  // Paths, whole (a DOS field's width would cut a Linux path and send the
  // door somewhere else). HomeDir is empty or ends in '/'; ExitPath is as
  // configured.
  PathText ExitPath;
  PathText HomeDir;
  // The door's own directory (the working directory at start), ending in
  // '/': where the logs go when HomeDir does not take them.
  PathText DoorDir;

  // Node, port and mode.
  BoundedText<3> NodeText = "001";
  bool LocalMode = true;
  std::uint8_t CommPort = 0;       // COM1 = 0; meaningless in local mode
  // The caller's connection as an MX_COMM value, chosen by MX_COMM, --comm or
  // DOOR32.SYS; empty: the serial device of CommPort.
  PathText CallerLine;

  // Settings supplied by the application.
  BoundedText<20> ProgramName;
  BoundedText<5> LogPrefix = "ERROR";
  bool UseDoorSys = false;
  bool UseExitInfo = true;
  bool StatusLineOn = false;
  void (*ExitHook)() = nullptr;    // called last at every exit; null does nothing

  // Kit settings and start-up facts.
  bool DebugOn = false;
  bool OutputBuffers = false;
  BoundedText<20> StartDate;
  BoundedText<10> StartTime;
  bool DesqviewPresent = false;
  bool ShareLoaded = false;
};

// The process-wide instance.
extern DoorSession Session;

// Program-wide settings of VANTRELL.CFG that the kit's exit path reads too.
extern std::uint8_t BoardNumber;    // 0: no posting and no ExitInfo handling
extern PathText MsgBasePath;        // message base directory, separator appended

}  // namespace session
}  // namespace vantrell
