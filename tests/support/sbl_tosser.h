// A tosser as far as the list's tests need one: messages written into a
// JAM area or onto a Hudson board as they arrive from the network (not
// local, with the sender's origin address and MSGID), and the new messages
// of one system's area carried into another's.
#pragma once

#include <cstdint>
#include <string>

namespace vantrell {
inline namespace test_support {

struct TossedMessage {
  std::string to, from, subject;
  std::string text;  // as the base will hold it
  std::string origin;  // "1:234/567"
  std::string msgid;   // empty: none
};

// Brings the message into the area or board.
void TossIntoJam(const std::string& base, const TossedMessage& message);
void TossIntoHudson(const std::string& dir, std::uint8_t board, const TossedMessage& message);

// Carries the messages of the JAM area `from` numbered after `after` into
// the JAM area `to`, from the sending system's address; the last number
// carried (after, when there was none).
std::uint32_t TossJamArea(const std::string& from, const std::string& to, const std::string& origin,
                          std::uint32_t after = 0);

}  // namespace test_support
}  // namespace vantrell
