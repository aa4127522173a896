// The pieces of vantrell-spy that hold no terminal or socket: the node
// listing, the detach key among the typed bytes, the viewer's own status row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/spy_socket.h"

namespace vantrell {
inline namespace tools_spy {

// Ctrl-]: the viewer's own key; it never reaches the node.
constexpr char kDetachKey = '\x1d';

// The table of nodes: node, caller, minutes left, since when; a node whose
// door is gone is said to be so.
std::string NodeListing(const std::vector<SpyNode>& nodes);

// The typed bytes up to the detach key, and whether it came.
struct TypedKeys {
  std::string forward;
  bool detach = false;
};
TypedKeys SplitAtDetach(std::string_view typed);

// Tells whether the node's bytes cleared the screen (which takes the
// viewer's row below it too), also when the sequence is cut between reads.
class ClearWatch {
 public:
  bool Cleared(std::string_view bytes);

 private:
  std::string tail_;
};

// The viewer's own row below the node's 25, with the cursor and colours kept.
std::string StatusRow(std::string_view node, int row);

// What the viewer says for a terminal below 80 x 25.
std::string TooSmallText(int columns, int rows);

}  // namespace tools_spy
}  // namespace vantrell
