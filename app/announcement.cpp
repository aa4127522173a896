// STUB: the announcement arrives with the message-base work.
#include "app/announcement.h"

void PostAnnouncement() {}
