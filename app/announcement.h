// The message that announces a new BBS, built from the template in VANTRELL.CFG.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace app {

// What the template's keywords stand for.
struct AnnouncementFields {
  Text NewBbs, PhoneNum, Speed, Software, Location, Sysop, Bbs, Date, Description1, Description2;
  // The board's internet address and web site (empty for a board without).
  Text Address, WebSite;
};

// The message lines that the template in config (the whole of VANTRELL.CFG,
// whose first three lines are the settings) gives, at most 210. Each line
// ends in CR unless it was cut at 80 characters. Reading stops at the end of
// the text whatever state the template is in.
std::vector<BoundedText<80>> ExpandTemplate(std::string_view config, const AnnouncementFields& fields);

// Announces the entry in the last slot of BbsList in the message base. A
// post the base does not take leaves one line in the error log: which
// entry, and why.
void PostAnnouncement();

// PostMsg's result for the last announcement; kept, never shown.
extern std::uint16_t AnnouncementResult;

}  // namespace app
}  // namespace vantrell
