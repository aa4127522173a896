// The message area the list travels through for publish, sync and remove
// --publish: named on the command line as VANTRELL.CFG's line 3 names a
// base (jam:PATH or jamecho:PATH, '+' after the colon to create a missing
// area; a Hudson directory with its board, DIR:BOARD), the SBL messages
// posted into it as echomail, read back from it, and the pointer of each
// area's last message taken in, kept beside the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/entry_tail.h"
#include "app/message_post.h"
#include "msgbase/stored_message.h"
#include "tools/list/tool_support.h"

namespace vantrell {
inline namespace tools_list {

struct SblArea {
  std::string written;  // as written, the pointer's key
  MessageArea area;
  // The area's name as the export stamp's `to` keeps it: the base's last
  // path component, and a Hudson board's number.
  std::string stamp_name;
};

// The area a --area value names; UsageError for anything else.
SblArea ReadSblArea(std::string_view written);
// The --area value of the command line; UsageError when it has none.
SblArea SblAreaOf(const CommandLine& line, std::string_view command);

// An SBL message from `from` for the board `name` (UTF-8 texts), its body
// ended in lone CRs as the base keeps text; stamped with the system's MSGID
// when address is set.
struct SblPost {
  std::string to, from, subject, body;
};
// Posts it into the area as echomail; empty, or why the base did not take it.
std::string PostSbl(const SblPost& post, const SblArea& area, std::string_view address, std::string_view list_file);

// Posts the SBL-Remove message of an entry removed from the list; empty, or
// why it was not posted (an imported entry's removal is its creator's).
std::string PublishRemoval(const BbsEntry& entry, const SblArea& area, std::string_view address,
                           std::string_view list_file);

// The SBL and SBL-Remove messages after the pointer, at most limit passed.
MessageBatch ReadSblMessages(const SblArea& area, std::uint32_t after, std::size_t limit);

// The last message number taken in from the area (0 when none yet), and
// the number written back whole, in the pointer file beside the list.
inline constexpr std::string_view kSblPointerFile = "VANTRELL.PTR";
std::uint32_t ReadSblPointer(std::string_view list_file, const SblArea& area);
void WriteSblPointer(std::string_view list_file, const SblArea& area, std::uint32_t pointer);

// The system's FidoNet-style address from VANTRELL.INI beside the list;
// empty, with a line on standard error saying what the messages then lack.
std::string SystemAddressFor(const CommandLine& line, const ToolStreams& io);

// The program named in the tail line and the export stamps.
inline constexpr std::string_view kSblProgram = "vantrell-list 2.0";

// Texts compared as the list's names are: ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace tools_list
}  // namespace vantrell
