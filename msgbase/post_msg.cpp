// STUB: the Hudson writer arrives with the message-base work.
#include "msgbase/post_msg.h"

MsgHdrRecord PostHeader;
std::array<BoundedText<80>, 211> PostText;

std::uint16_t PostMsg(std::uint16_t, std::string_view) { return 1; }
