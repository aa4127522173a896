// Test support for JAM message areas: a reader written from the format's
// description alone (it shares no code with the door's writer) that loads
// the four files of an area and lists every rule they break, a maker of
// empty areas, and byte snapshots of an area's files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantrell {
inline namespace test_support {

namespace jam_test {

struct JamMessage {
  std::uint32_t index_position = 0;  // its record in .jdx, from 0
  std::uint32_t receiver_crc = 0;    // as the index record holds it
  std::uint32_t header_offset = 0;
  std::uint16_t revision = 0;
  std::uint32_t times_read = 0, msgid_crc = 0, reply_crc = 0, reply_to = 0, reply_first = 0, reply_next = 0;
  std::uint32_t date_written = 0, date_received = 0, date_processed = 0;
  std::uint32_t number = 0, attribute = 0, attribute2 = 0, text_offset = 0, text_length = 0;
  std::uint32_t password_crc = 0, cost = 0;
  // Subfields by their LoID, in the order they appear.
  std::vector<std::pair<std::uint16_t, std::string>> subfields;
  std::string text;

  // The data of the first subfield of that id; "" when there is none.
  std::string Subfield(std::uint16_t id) const;
  std::string Sender() const { return Subfield(2); }
  std::string Receiver() const { return Subfield(3); }
  std::string Subject() const { return Subfield(6); }
};

struct JamAreaContents {
  bool found = false;  // the header file is there
  std::uint32_t date_created = 0, mod_counter = 0, active_msgs = 0, password_crc = 0, base_msg_num = 0;
  std::uint64_t header_bytes = 0, text_bytes = 0, index_records = 0;
  std::vector<JamMessage> messages;  // the index's records that stand for a message
  // Every rule the area breaks; empty when it is sound.
  std::vector<std::string> problems;
};

// Loads the area whose files are base + .jhr/.jdt/.jdx/.jlr, in any case of
// the extension, and checks it.
JamAreaContents ReadJamArea(const std::string& base);

// The CRC-32 a JAM index keeps for a name: bitwise, A-Z folded to a-z,
// preset all ones, not inverted at the end.
std::uint32_t IndexCrcOf(const std::string& text);

// Writes the four files of an area that holds no message (BaseMsgNum as given).
void CreateEmptyJamArea(const std::string& base, std::uint32_t base_msg_num = 1);

// The bytes of the area's four files by extension ("" for a missing file).
std::map<std::string, std::string> SnapshotJamArea(const std::string& base);

}  // namespace jam_test

}  // namespace test_support
}  // namespace vantrell
