// STUB: DOOR.SYS is read by the drop-file work; until then a local session.
#include "session/drop_file.h"

#include "session/door_session.h"

void GetDorinfo(std::string_view) {
  Session.UserName = "Local Sysop";
  Session.UserFirstName = "Local";
  Session.BbsName = "BBS";
  Session.SysopName = "Sysop";
  Session.MinutesLeft = 60;
  Session.LocalMode = true;
}
