// Debian's jamnntpd, a JAM reader we did not write, run on a loopback port
// over one area, and the first article it serves read back over NNTP. It
// reads the index with 16-byte records on a 64-bit machine, so its article 1
// is the message of index record 0 and nothing is asked of the others.
#pragma once

#include <string>
#include <vector>

#include "tests/support/door_process.h"

namespace vantrell {
inline namespace test_support {

inline constexpr const char* kJamNntpd = "/usr/sbin/jamnntpd";

// True when the program is installed.
bool JamnntpdInstalled();

struct NntpArticle {
  std::string status;  // the answer's first line to ARTICLE 1 ("220 ...")
  std::vector<std::string> headers, body;  // the body's lines as the server sends them
  // The value of a header, "(no NAME)" when it is missing.
  std::string Header(const std::string& name) const;
};

// Serves the area (its base path) as the group BBSADS from a scratch
// directory under node's root, and reads article 1.
NntpArticle FirstArticleThroughJamnntpd(const e2e::NodeDirectory& node, const std::string& area);

}  // namespace test_support
}  // namespace vantrell
