#include "lifecycle/startup.h"

#include <algorithm>
#include <string>

#include "console/ansi_interpreter.h"
#include "lifecycle/command_line.h"
#include "console/console_state.h"
#include "console/door_output.h"
#include "console/screen_watch.h"
#include "console/spy_screen.h"
#include "msgbase/share_lock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "lifecycle/exit_procedure.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace lifecycle {

std::uint16_t VideoSegment = 0xB800;
std::uint16_t VideoOffset = 0;
bool SnowCheck = false;

BoundedText<30> OsText;
BoundedText<30> DesqviewText;
BoundedText<30> NetwareText;
BoundedText<30> FourDosText;
BoundedText<30> WindowsText;

namespace {

constexpr char kSquare = '\xFE';  // the small square of code page 437
constexpr int kMonochromeMode = 7;
constexpr int kColourTextMode = 3;
constexpr unsigned kBannerPauseMs = 1000;
constexpr unsigned kMessagePauseMs = 2000;

// The environment variable as a setting of at most N characters; empty when
// unset.
template <std::size_t N>
BoundedText<N> Environment(std::string_view name) {
  return BoundedText<N>(GetEnv(name).value_or(""));
}

// The defaults that hold before the kit itself runs: the helpers' state and
// the home directory (the program's own, unless MX_HOME names another) and
// the door's own directory, the logs' second place.
void SetHelperDefaults() {
  Session.DebugOn = false;
  Session.HostKind = BbsType::BbsTypeNone;
  Session.ExitInfoConverted = false;
  Session.BbsName.clear();
  Session.SysopName.clear();
  Session.ExitPath.clear();
  Session.NodeText = "001";
  Session.HomeDir = ProgramDirectory();
  std::string home = GetEnv("MX_HOME").value_or("");
  if (!home.empty()) Session.HomeDir = home + (home.back() == '/' ? "" : "/");
  std::string door_dir = CurrentDirectory().value_or("");
  Session.DoorDir = door_dir.empty() || door_dir.back() == '/' ? door_dir : door_dir + "/";
}

// A pause that gives the sysop time to read the local screen; nobody to read
// it, no pause.
void LocalPause(unsigned ms) {
  if (ScreenWatched()) Delay(ms);
}

// The banner lines of the systems found, in their order on screen.
void WriteBanner() {
  DoorClearScreen();
  DoorNewLine();
  DoorLocalWriteLn(0, 15, 0, std::string(1, kSquare) + ">>> Compiled Using Morrix 4.1/bA Jan 8, 1994");
  const std::string indent = std::string(1, kSquare) + "    ";
  DoorLocalWriteLn(0, 15, 0, (indent + OsText).view());
  for (const BoundedText<30>* line : {&DesqviewText, &NetwareText, &FourDosText, &WindowsText})
    if (!line->empty()) DoorLocalWriteLn(0, 15, 0, (indent + *line).view());
}

}  // namespace

// Settings may be written with DOS separators.
PathText SettingPath(std::string_view setting) {
  std::string path(setting);
  std::replace(path.begin(), path.end(), '\\', '/');
  return PathText(path);
}

// The whole start-up, run once before the application's own code.
void KitStartup(int argc, const char* const* argv) {
  SetHelperDefaults();
  AnsiReset();
  for (BoundedText<30>* line : {&OsText, &DesqviewText, &NetwareText, &FourDosText, &WindowsText})
    line->clear();
  // Record files are always opened for reading and writing without a sharing
  // restriction on this platform, so there is no open mode to set.
  Session.NodeText = "001";
  ReadCommandLine(argc, argv);
  GetEnvironment();
  InitVideo();
  DetectSystem();
  InitMorrix();
  // The node and the debug log are known from here on; the banner is the
  // first picture a viewer may see.
  StartSpy(GetEnv("MX_SPY_DIR").value_or(""), Session.NodeText.view());
  WriteBanner();
  LocalPause(kBannerPauseMs);
  DebugLog("Morrix Unit Initialization Complete");
}

// The node switch (/N or /n) and the debug switch (/debug or /DEBUG) among
// the arguments that are no long option; the first argument is the
// program's own name. --node wins over /N, wherever it stands.
void ReadCommandLine(int argc, const char* const* argv) {
  Session.NodeText = "001";
  const CommandLineSettings settings = ParseCommandLine(argc, argv).settings;
  for (const std::string& argument : settings.classic) {
    if (argument.starts_with("/n") || argument.starts_with("/N"))
      GetThisNode(argument);
    else if (argument == "/debug" || argument == "/DEBUG")
      Session.DebugOn = true;
  }
  if (!settings.node.empty()) GetThisNode("/N" + settings.node);
  if (!settings.debug.empty()) Session.DebugOn = true;
}

// The node number after the switch, made three characters long with zeros.
void GetThisNode(std::string_view argument) {
  BoundedText<3> node(argument.substr(std::min<std::size_t>(2, argument.size())));
  if (node.size() == 1) node = "0" + node;
  if (node.size() == 2) node = "0" + node;
  Session.NodeText = node;
  DebugLog(("GetThisNode = " + Session.NodeText).view());
}

// MX_DEBUG, OUTBUFF and RASEM.
void GetEnvironment() {
  if (UpperCase(GetEnv("MX_DEBUG").value_or("")).view() == "ON") Session.DebugOn = true;
  DebugLog("GetEnvironment Begin");
  Session.OutputBuffers = UpperCase(Environment<12>("OUTBUFF")) == "ON";
  PathText semaphore_dir = Environment<kPathMax>("RASEM");
  if (!semaphore_dir.empty()) CheckDirectory(semaphore_dir);
  DebugLog("GetEnvironment End");
}

// The screen's video mode and adapter decide where direct writes go.
void InitVideo() {
  DebugLog("InitVideo Begin");
  if (Get_Video_Mode() == kMonochromeMode) {
    VideoSegment = 0xB000;
    SnowCheck = false;
    DebugLog("MonoChrome Video Detected");
  } else {
    VideoSegment = 0xB800;
    SnowCheck = !EGAVGASystem();
    DebugLog("Color Video Detected");
  }
  VideoOffset = 0;
  DebugLog("InitVideo End");
}

// The local screen is always an 80 x 25 colour text screen.
int Get_Video_Mode() {
  DebugLog("Get_Video_Mode Begin");
  DebugLog(("Get_Video_Mode End - " + NumToText(kColourTextMode)).view());
  return kColourTextMode;
}

// The local screen counts as a VGA: no retrace wait.
bool EGAVGASystem() {
  DebugLog("EGAVGASystem Begin");
  DebugLog("VGA Detected");
  return true;
}

// Names the operating system; no task switcher or network shell is present.
void DetectSystem() {
  OsText = "Linux " + KernelRelease();
  DebugLog(("Detected " + OsText).view());
  DebugLog("Checking For DesqView");
  Session.DesqviewPresent = false;
}

// The defaults of the session and the console, the start stamp, the hooks
// and the exit procedure.
void InitMorrix() {
  DebugLog("InitMorrix Begin");

  // Everything but the facts the start-up has gathered goes to its default.
  DoorSession defaults;
  defaults.HomeDir = Session.HomeDir;
  defaults.DoorDir = Session.DoorDir;
  defaults.NodeText = Session.NodeText;
  defaults.DebugOn = Session.DebugOn;
  defaults.OutputBuffers = Session.OutputBuffers;
  defaults.DesqviewPresent = Session.DesqviewPresent;
  Session = defaults;

  // The console's own idle wait (the blocking one) is kept when it has one.
  void (*idle)() = Console.IdleHook;
  Console = ConsoleState{};
  Console.IdleHook = idle != nullptr ? idle : ReleaseTimeSlice;

  Session.StartDate = DateString();
  Session.StartTime = TimeString();
  Session.ExitHook = nullptr;
  InstallExitProcedure(DoorExitProc);

  Session.ShareLoaded = ShareAvailable();
  SetShareRetry(10, 8);

  if (Session.DebugOn) {
    DoorLocalWriteLn(0, 15, 0, ("Debugging Log enabled - DEBUG" + Session.NodeText + ".MXD").view());
    LocalPause(kMessagePauseMs);
  }
  DebugLog("InitMorrix End");
}

// Nothing to give up: the key wait blocks in the kernel instead.
void ReleaseTimeSlice() {}

// Proves that the directory can be entered, and comes back to where it was.
PathText CheckDirectory(std::string_view dir) {
  PathText directory = SettingPath(dir);
  if (directory.back() == '/') directory.pop_back();
  std::optional<std::string> previous = CurrentDirectory();
  if (!previous) EndDoor(6);
  if (ChangeDirectory(directory.view()) != 0) {
    DoorWriteLn(0, 15, 0, "A Directory Change error has occured trying to locate");
    DoorWriteLn(0, 10, 0, directory.view());
    Delay(kMessagePauseMs);
    DebugLog(("Error Locating : " + directory).view());
    if (Session.DebugOn) Delay(kMessagePauseMs);
    EndDoor(6);
  }
  if (ChangeDirectory(*previous) != 0) EndDoor(6);
  return directory + '/';
}

// RA or QUICK for a host that needs it, with a warning when it is missing.
PathText GetSysDir() {
  bool remote_access = IsRemoteAccessHost(Session.HostKind);
  bool quick_bbs = IsQuickBbsHost(Session.HostKind);
  PathText dir;
  if (remote_access) dir = Environment<kPathMax>("RA");
  if (quick_bbs) dir = Environment<kPathMax>("QUICK");
  if (dir.empty() && (remote_access || quick_bbs)) {
    DoorLocalWrite(0, 15, 0, std::string(1, kSquare) + " WARNING!  Environment Variable ");
    DoorLocalWrite(0, 14, 0, quick_bbs ? "QUICK " : "RA ");
    DoorLocalWriteLn(0, 15, 0, "is not set.");
    DoorLocalWriteLn(0, 13, 1, std::string(1, kSquare) + " Multi-Node FUNCTIONs have been disabled!");
    LocalPause(kMessagePauseMs);
    Session.HostKind = BbsType::BbsTypeNone;
  }
  if (dir.empty()) dir = "./";
  return CheckDirectory(dir);
}

}  // namespace lifecycle
}  // namespace vantrell
