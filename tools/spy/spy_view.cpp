/*
 * Builds the text the viewer shows and sorts the bytes passing through it, without doing any input
 * or output. NodeListing picks fields out of each node's status text to form table rows.
 * SplitAtDetach handles typed bytes, while ClearWatch scans the node's output; its answer tells
 * the caller when the row from StatusRow has to be drawn again. One ClearWatch must see a
 * connection's reads in order, since it carries bytes from one call to the next.
 */
#include "tools/spy/spy_view.h"

#include <cstdio>

#include "session/code_page_437.h"

namespace vantrell {
inline namespace tools_spy {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

// The value of "Name: value" in a status text; empty when it has none.
std::string StatusField(const std::string& status, std::string_view name) {
  std::string key = std::string(name) + ": ";
  std::size_t start = 0;
  while (start < status.size()) {
    std::size_t end = status.find('\n', start);
    if (end == std::string::npos) end = status.size();
    // Matches only at the start of a line, so the name inside another field's value is not taken
    // for the field.
    if (status.compare(start, key.size(), key) == 0) return status.substr(start + key.size(), end - start - key.size());
    start = end + 1;
  }
  return {};
}

// Pads to width characters of the terminal (a UTF-8 glyph is one).
std::string PadTo(const std::string& text, std::size_t width) {
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte letter adds one. Text
  // already wide enough is returned whole, not cut.
  std::size_t shown = 0;
  for (char c : text) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

}  // namespace

std::string NodeListing(const std::vector<SpyNode>& nodes) {
  if (nodes.empty()) return "No node is running here.\n";
  std::string text = "Node  Caller                               Left  Since\n";
  for (const SpyNode& node : nodes) {
    char number[16];
    std::snprintf(number, sizeof number, "%4s  ", node.node.c_str());
    text += number;
    if (!node.live) {
      text += "(not running: its door ended without removing the socket)\n";
      continue;
    }
    std::string caller = StatusField(node.status, "Caller");
    text += PadTo(caller.empty() ? "(starting)" : Cp437ToUtf8Text(caller), 35);
    char left[16];
    std::snprintf(left, sizeof left, "%6s  ", StatusField(node.status, "Minutes").c_str());
    text += left + StatusField(node.status, "Since") + "\n";
  }
  return text;
}

TypedKeys SplitAtDetach(std::string_view typed) {
  // Keys typed before the first detach key are still forwarded; the key and anything after it are
  // dropped.
  std::size_t at = typed.find(kDetachKey);
  if (at == std::string_view::npos) return TypedKeys{std::string(typed), false};
  return TypedKeys{std::string(typed.substr(0, at)), true};
}

bool ClearWatch::Cleared(std::string_view bytes) {
  std::string seen = tail_ + std::string(bytes);
  bool cleared = seen.find(kClearScreen) != std::string::npos;
  // Keeps the last 3 bytes, one fewer than the 4-byte sequence: "\x1b[" followed by "2J" is found,
  // yet a sequence already reported cannot match again.
  tail_ = seen.substr(seen.size() > kClearScreen.size() - 1 ? seen.size() - (kClearScreen.size() - 1) : 0);
  return cleared;
}

std::string StatusRow(std::string_view node, int row) {
  std::string text = " vantrell-spy: node " + std::string(node) + "  |  Ctrl-] detaches";
  text.resize(80, ' ');
  // ESC 7 saves the cursor and colours and ESC 8 restores them. The literals are split because a
  // hex escape would otherwise swallow the digit after it.
  return "\x1b" "7\x1b[" + std::to_string(row) + ";1H\x1b[0;30;47m" + text + "\x1b[0m\x1b" "8";
}

std::string TooSmallText(int columns, int rows) {
  return "the terminal is " + std::to_string(columns) + " x " + std::to_string(rows) + ", below 80 x 25";
}

}  // namespace tools_spy
}  // namespace vantrell
