#include "app/door_program.h"

#include "app/add_bbs.h"
#include "app/bbs_list.h"
#include "app/config.h"
#include "app/find_bbs.h"
#include "app/list_settings.h"
#include "app/list_screens.h"
#include "app/search_bbses.h"
#include "console/caller_terminal.h"
#include "console/comm_port.h"
#include "console/display_file.h"
#include "console/door_output.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "console/local_screen.h"
#include "platform/files.h"
#include "console/status_line.h"
#include "exitinfo/convert_exit_info.h"
#include "platform/clock.h"
#include "session/debug_log.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "lifecycle/command_line.h"
#include "lifecycle/drop_file.h"
#include "lifecycle/exit_procedure.h"
#include "lifecycle/startup.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace app {

namespace {

int argument_count = 0;
const char* const* arguments = nullptr;

// The menu's commands by key; Q, which ends the loop, is not among them.
struct MenuCommand {
  char key;
  void (*run)();
};
constexpr MenuCommand kMenuCommands[] = {
    {'A', AddBbs},
    {'F', FindBbs},
    {'L', ListBbses},
    {'S', SearchBbses},
};

// A line on the sysop's screen alone, past the door console, so nothing of it
// can reach the port.
void LocalScreenLine(std::string_view text) {
  LocalScreenWrite(text);
  LocalScreenWrite("\r\n");
}

// What the sysop of a BBS that writes no EXITINFO.BBS (none of today's Linux
// hosts does) can do, told before the door refuses to run without it.
constexpr std::string_view kNoExitInfoAdvice[] = {
    "No EXITINFO.BBS in the drop file directory: announcements need it.",
    "Set line 1 of VANTRELL.CFG to 0 (no announcements) to run without it,",
    "or use a message base that needs no EXITINFO.BBS.",
};

// With a board set and no EXITINFO.BBS, the sysop's screen and the debug log
// say what to do; the conversion then ends the door as before.
void AdviseWithoutExitInfo() {
  PathText dir = Session.ExitPath;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  if (FileExists((dir + "EXITINFO.BBS").view())) return;
  for (std::string_view line : kNoExitInfoAdvice) {
    LocalScreenLine(line);
    DebugLog(line);
  }
}

// The names of this program's logs (Vant01.ERR, and its header).
void UseProgramLogNames() {
  Session.NodeText = "01";
  Session.LogPrefix = "Vant";
  Session.ProgramName = "Vantrell";
}

// The settings this program hands to the kit.
void SupplySessionSettings() {
  UseProgramLogNames();
  Session.UseDoorSys = true;
  Session.ExitHook = TrapExit;
}

// A door started in the wrong directory finds no VANTRELL.CFG: the sysop
// learns which file was looked for where, and how to point the door at its
// directory. The reading then ends the door as it always did.
void AdviseWithoutConfiguration() {
  if (FileExists(kConfigFile)) return;
  Text line = Text(kConfigFile) + " is missing in " + Text(CurrentDirectory().value_or(".")) +
              ": start the door in its own directory, or give that directory with --dir";
  // The entry goes to the program's log, which the kit has not named yet.
  const auto node = Session.NodeText;
  const auto prefix = Session.LogPrefix;
  const auto program = Session.ProgramName;
  UseProgramLogNames();
  ErrorLog(line.view());
  Session.NodeText = node;
  Session.LogPrefix = prefix;
  Session.ProgramName = program;
  NoteForStandardError(line.view());
}

// The caller's line as the sysop would look it up: its setting and what
// chose it (the option, MX_COMM, DOOR32.SYS, DOOR.SYS's port).
PathText CallerLineNamed() {
  if (!GetEnv("MX_COMM").value_or("").empty())
    return Session.CallerLine + " (" + Text(SettingSource("MX_COMM")) + ")";
  if (!Session.CallerLine.empty()) return Session.CallerLine + " (DOOR32.SYS)";
  return "COM" + NumToText(Session.CommPort + 1) + " of DOOR.SYS (/dev/ttyS" + NumToText(Session.CommPort) + ")";
}

// The caller's port; without it the door cannot run remotely, and says why
// on the sysop's screen, in the error log and on standard error.
void OpenPort() {
  if (Session.LocalMode) return;
  std::string why;
  if (!ComOpen(&why)) {
    PathText line = "The caller's line " + CallerLineNamed() + " cannot be opened: " + Text(why);
    LocalScreenLine("\aFossil not installed");
    LocalScreenLine(line.view());
    ErrorLog(line.view());
    NoteForStandardError(line.view());
    EndDoor(kLineNotOpened);
  }
  LocalScreenLine("Fossil Active");
}

// The menu's keys in either case; only a to z are folded, so an accented
// letter of code page 437 (a grave, a acute ...) is no command.
char MenuKey(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }

// Waits for one of the menu's keys, in either case, and runs its command;
// false for Q.
bool RunMenuChoice() {
  for (;;) {
    const char key = MenuKey(DoorGetKey());
    if (key == 'Q') return false;
    for (const MenuCommand& command : kMenuCommands) {
      if (command.key == key) {
        command.run();
        return true;
      }
    }
  }
}

// Hosts that keep JAM areas mostly write no EXITINFO.BBS; without one the
// door runs as with board 0 for it, and still announces.
bool NoExitInfoBesideJam() {
  if (MsgBase.kind != MsgBaseKind::Jam) return false;
  if (FileExists((WithSeparator(Session.ExitPath) + "EXITINFO.BBS").view())) return false;
  DebugLog("No EXITINFO.BBS beside a JAM message base: ExitInfo handling off");
  return true;
}

// VANTRELL.INI beside the list; each line it does not take is logged in
// the error log, and the door goes on with the defaults for it.
void ReadDoorListSettings() {
  DoorListSettings = ReadListSettings(kBbsListFile);
  for (const std::string& problem : DoorListSettings.problems)
    ErrorLog(ListSettingsPath(kBbsListFile) + ": " + problem);
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  argument_count = argc;
  arguments = argv;
}

void MainMenu() {
  bool running = true;
  while (running) {
    DoorClearScreen();
    ShowFile("menu.ans", ".");
    running = RunMenuChoice();
  }
}

void VantrellProgram() {
  KitStartup(argument_count, arguments);
  AdviseWithoutConfiguration();
  ReadConfig();
  ReadDoorListSettings();
  SupplySessionSettings();
  TakeDropFileNode(Session.ExitPath);
  if (BoardNumber == 0 || NoExitInfoBesideJam())
    Session.UseExitInfo = false;
  else {
    AdviseWithoutExitInfo();
    ConvertExitInfo();
  }
  GetDorinfo(Session.ExitPath);
  OpenPort();
  ChooseCallerTerminal();
  DoorSetColor(0, 15, 0);
  Session.StatusLineOn = true;
  DrawStatusLine();
  DoorClearScreen();
  if (AskDisplayMode() == 'A') {
    DoorWrite(0, 7, 0, "Sorry, but this program requires graphics.");
    EndDoor(0);
  }
  ShowFile("vantrell.ans", ".");
  Delay(1000);
  BbsList.Clear();
  LoadBbsList();
  CheckBbsListSaveable();
  MainMenu();
  EndDoor(0);
}

}  // namespace app
}  // namespace vantrell
