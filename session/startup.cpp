// STUB: the kit's start-up arrives with the start-up work; defaults only.
#include "session/startup.h"

#include "platform/files.h"
#include "session/door_session.h"
#include "session/text_helpers.h"

void KitStartup(int, const char* const*) {
  Session.HomeDir = ProgramDirectory();
  // An MX_HOME that is set and not empty replaces the program's directory. The slash is added only
  // when it is missing, so /door and /door/ both give /door/; back() relies on the test for an
  // empty value before it.
  if (auto home = GetEnv("MX_HOME"); home && !home->empty())
    Session.HomeDir = *home + (home->back() == '/' ? "" : "/");
  Session.StartDate = DateString();
  Session.StartTime = TimeString();
}
void ReadCommandLine(int, const char* const*) {}
void GetThisNode(std::string_view) {}
void GetEnvironment() {}
void InitVideo() {}
int Get_Video_Mode() { return 3; }
bool EGAVGASystem() { return true; }
void DetectSystem() {}
void InitMorrix() {}
void ReleaseTimeSlice() {}
Text CheckDirectory(std::string_view dir) { return Text(dir) + "/"; }
Text GetSysDir() { return Text("./"); }
