// Test support for the Hudson message base: a reader written from the
// format's description alone (it shares no table or routine with the door's
// writer) that loads the five files of a base and lists every broken
// invariant, a maker of empty bases, byte snapshots of a base, scratch
// directories and the debug log's lines.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"

namespace vantrell {
inline namespace test_support {

namespace hudson_test {

struct IndexEntry {
  std::uint16_t MsgNum = 0;
  std::uint8_t Board = 0;
};

// Boards 1 to 200; a text block of MSGTXT.BBS: its length byte, then 255
// character positions.
inline constexpr std::size_t kBoards = 200;
using TextBlock = std::array<std::uint8_t, 256>;

struct HudsonBase {
  std::uint16_t LowMsg = 0, HighMsg = 0, TotalMsgs = 0;
  std::array<std::uint16_t, kBoards> ActiveMsgs{};  // board 1 first
  std::vector<IndexEntry> index;
  std::vector<MsgHdrRecord> headers;
  std::vector<TextBlock> blocks;
  std::vector<std::string> addressees;
  // Every invariant the base breaks; empty when it is consistent.
  std::vector<std::string> problems;

  // The text of a message: its blocks joined.
  std::string TextOf(const MsgHdrRecord& header) const;
};

// What a reader makes of bytes past MSGINFO.BBS's counts.
enum class PastCounts {
  Broken,   // every record in the files counts; a tail is a problem
  Ignored,  // as a reader that trusts the counts: one record (or part of
            // one) past TotalMsgs at the end of MSGIDX, MSGHDR and MSGTOIDX,
            // and a partial block of MSGTXT, are not part of the base
};

// Loads the base in dir (a trailing '/' optional) and checks it.
HudsonBase ReadHudsonBase(const std::string& dir, PastCounts past_counts = PastCounts::Broken);

// Creates the five files of a base that holds no message.
void CreateEmptyBase(const std::string& dir, std::uint16_t low_msg = 0);

// The bytes of the five files, by file name ("" for a missing file).
std::map<std::string, std::string> SnapshotBase(const std::string& dir);

// Writes bytes as the whole content of a file.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // With a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The messages of the debug log in dir for node text node, without the
// " % date  time   " prefix.
std::vector<std::string> DebugMessages(const std::string& dir, const std::string& node);

}  // namespace hudson_test

}  // namespace test_support
}  // namespace vantrell
