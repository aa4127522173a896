// STUB: VANTRELL.CFG is read by the start-up work; until then no board.
#include "app/config.h"

#include "session/door_session.h"

void ReadConfig() {
  BoardNumber = 0;
  MsgBasePath = "./";
}
