#include "probe/signatures.h"

#include <vector>

namespace vantrell {
inline namespace probe {

namespace {

// Most telling first: a row with the package's own version line comes
// before the bare name, which a board's own name could also hold.
constexpr GreetingSignature kTelnet[] = {
    // "Synchronet BBS for Linux  Version 3.21", the first bytes it sends.
    {"Synchronet", "synchronet bbs for ", "version "},
    // "Connected to ENiGMA½ BBS version 0.5.0-beta" (early versions wrote
    // "Conected"); the name comes split by colour codes, whole once they are
    // out, and ½ as one code page 437 byte or as UTF-8: both read as ½.
    {"ENiGMA½", "enigma½ bbs version ", "^"},
    // "Mystic BBS v1.10 A38 for Linux Node 1".
    {"Mystic", "mystic bbs v", "^"},
    // "WWIV - Server 5.9.0" when its daemon answers first; "WWIV 5.9.0" below.
    {"WWIV", "wwiv - server ", "^"},
    // "Magicka BBS v0.9 (alpha), Loading...".
    {"Magicka", "magicka bbs v", "^"},
    // "DayDream BBS/Unix 2.14.9".
    {"DayDream", "daydream bbs/", " "},
    // "Renegade Bulletin Board System, v1.35" (older: ", Version 1.x").
    {"Renegade", "renegade bulletin board system, v", "^"},
    {"Renegade", "renegade bulletin board system, version ", "^"},
    // x/84's login screen links its source.
    {"x/84", "github.com/jquast/x84", ""},
    // "MAXIMUS/UNIX v3.03", "/2" on OS/2, "/NT", nothing on DOS.
    {"Maximus", "maximus/unix v", "^"},
    {"Maximus", "maximus/2 v", "^"},
    {"Maximus", "maximus/nt v", "^"},
    {"Maximus", "maximus v", "^"},
    // Citadel's text client: "Attaching to server..." then "Citadel 902".
    {"Citadel", "attaching to server... citadel ", "^"},
    // Packages known by their name only.
    {"Talisman", "talisman bbs", ""},
    {"Iniquity", "iniquity", ""},
    {"Wildcat!", "wildcat!", ""},
    {"PCBoard", "pcboard", ""},
    {"Telegard", "telegard", ""},
    {"Worldgroup", "worldgroup", ""},
    {"MajorBBS", "majorbbs", ""},
    {"MajorBBS", "major bbs", ""},
    {"Synchronet", "synchronet", ""},
    {"Mystic", "mystic bbs", ""},
    {"ENiGMA½", "enigma½", ""},
    {"WWIV", "wwiv ", "^"},
    {"Renegade", "renegade bbs", ""},
    {"Talisman", "talisman", ""},
    {"Citadel", "citadel", ""},
};

// Matched against the whole identification line, "SSH-2.0-cryptlib(SBBS)".
constexpr GreetingSignature kSsh[] = {
    {"Synchronet", "-cryptlib(sbbs)", ""},
    // "SSH-2.0-enigma-bbs-0.5.0-beta-srv".
    {"ENiGMA½", "-enigma-bbs-", "^"},
    // Both bundle the same library without a word of their own.
    {"Synchronet or WWIV", "-cryptlib", ""},
};

// How far after the needle a version marker may stand.
constexpr std::size_t kMarkerReach = 40;

// The text folded for matching (ASCII letters in lower case, each run of
// blanks and line ends one blank) and, for each folded byte, where it came
// from.
struct Folded {
  std::string text;
  std::vector<std::size_t> origin;
};
Folded Fold(std::string_view text) {
  Folded folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\n') {
      if (!folded.text.empty() && folded.text.back() == ' ') continue;
      c = ' ';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    folded.text += c;
    folded.origin.push_back(i);
  }
  return folded;
}

bool VersionCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
         c == '+';
}

// The version that starts at at in the original text: digits first (after a
// "v"), then letters, digits and dots.
std::string VersionAt(std::string_view text, std::size_t at) {
  if (at < text.size() && (text[at] == 'v' || text[at] == 'V')) ++at;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return "";
  std::size_t end = at;
  while (end < text.size() && VersionCharacter(text[end])) ++end;
  while (end > at && text[end - 1] == '.') --end;
  return std::string(text.substr(at, end - at));
}

}  // namespace

std::span<const GreetingSignature> TelnetSignatures() { return kTelnet; }
std::span<const GreetingSignature> SshSignatures() { return kSsh; }

Recognised RecogniseSoftware(std::string_view safe_text, std::span<const GreetingSignature> table) {
  const Folded folded = Fold(safe_text);
  for (const GreetingSignature& row : table) {
    std::size_t found = folded.text.find(row.needle);
    if (found == std::string::npos) continue;
    Recognised recognised{std::string(row.software), ""};
    std::size_t after = found + row.needle.size();
    if (row.version_marker == "^") {
      if (after < folded.origin.size()) recognised.version = VersionAt(safe_text, folded.origin[after]);
    } else if (!row.version_marker.empty()) {
      std::size_t marker = folded.text.find(row.version_marker, after);
      if (marker != std::string::npos && marker - after <= kMarkerReach &&
          marker + row.version_marker.size() < folded.origin.size())
        recognised.version = VersionAt(safe_text, folded.origin[marker + row.version_marker.size()]);
    }
    return recognised;
  }
  return {};
}

}  // namespace probe
}  // namespace vantrell
