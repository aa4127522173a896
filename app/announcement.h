// The message that announces a new BBS, built from the template in VANTRELL.CFG.
#pragma once

void PostAnnouncement();
