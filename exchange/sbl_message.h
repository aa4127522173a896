// Synchronet's list message (SBL): one message per board in a shared echo,
// to "SBL" (an entry, added or updated) or "SBL-Remove", from the entry's
// creator, its subject the board's name. The body holds a block of
// "Key: value" lines older importers read, then the entry as JSON between
// json-begin and json-end, then a tail line; a removal holds only its
// Name line. These are the body's codec and the importer's rules for what
// a body gives; the pointer, the list and the base are the tool's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/entry_tail.h"

namespace vantrell {
inline namespace exchange {

inline constexpr std::string_view kSblAddressee = "SBL";
inline constexpr std::string_view kSblRemoveAddressee = "SBL-Remove";
// The longest name an entry may have.
inline constexpr std::size_t kSblNameMax = 30;

enum class SblKind { Entry, Remove, Other };
// What a message is by its addressee, compared without regard to case.
SblKind SblKindOf(std::string_view to);

// The body that publishes an entry (the whole entry in the shared schema,
// UTF-8): the legacy block, an empty line, the JSON block (the `entry`
// stamps left out, every other character than ASCII as \uXXXX) and the
// tail line, each line ended by line_end. The text is UTF-8; the legacy
// block is the only part that may hold other than ASCII.
std::string EncodeSblEntry(const EntryObject& entry, std::string_view tail_line, std::string_view line_end);
// The body of a removal: the Name line alone.
std::string EncodeSblRemove(std::string_view name, std::string_view line_end);

// A body as UTF-8 text: kept as it is when it is UTF-8 already, else read
// as code page 437, the code page the legacy block travels in.
std::string SblBodyText(std::string_view body);

// The body's lines, ended by CR LF, a lone CR or LF, up to the first line
// that is "---" or begins "--- " (the tail, and what a network adds).
std::vector<std::string> SblLines(std::string_view body);

// The entry a body describes, for the board the subject names (its trailing
// blanks trimmed): the JSON block when the body has one, whatever it holds
// (a block that does not parse gives the name alone, which the rules then
// refuse), else the legacy block; the `entry` and `imported` keys of the
// message are never taken. The subject, like the body, may be UTF-8 or
// code page 437.
EntryObject DecodeSblEntry(std::string_view body, std::string_view subject);

// Why an entry taken in is refused, empty when it passes: a name of 1 to 30
// characters, at least one service, and the creator in its `entry` stamps.
std::string SblEntryProblem(const EntryObject& entry);

// The subject as a name: trailing blanks trimmed.
std::string SblName(std::string_view subject);

}  // namespace exchange
}  // namespace vantrell
