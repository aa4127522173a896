// Which BBS software a greeting comes from, told by a table of the words each
// package is known to send. Pure.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace probe {

// One row of the table: the software, a needle matched without regard to
// case in the safe text with its blanks made single, and where its version
// stands: right after the needle, after a marker that follows within a short
// distance, or not given ("").
struct GreetingSignature {
  std::string_view software;
  std::string_view needle;
  std::string_view version_marker;  // "" = no version; "^" = right after the needle
};
std::span<const GreetingSignature> TelnetSignatures();
// The same for the software part of an SSH identification line.
std::span<const GreetingSignature> SshSignatures();

struct Recognised {
  std::string software;  // empty when no row matched
  std::string version;   // empty when the row gives none or none was found
  friend bool operator==(const Recognised&, const Recognised&) = default;
};

// The first row of the table that matches a safe text.
Recognised RecogniseSoftware(std::string_view safe_text, std::span<const GreetingSignature> table);

}  // namespace probe
}  // namespace vantrell
