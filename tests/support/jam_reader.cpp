/*
 * Loads a JAM area by following its index: a used .jdx record leads to a header in .jhr, and that
 * header to its text in .jdt. Numbers are decoded byte by byte, and a broken rule adds a sentence
 * to the area's problems while reading goes on as far as the bounds allow. ReadHeader has to
 * succeed before a message is checked and kept, because CheckMessage relies on the fields and
 * subfields it fills. When the index is done, the collected byte ranges are tested for overlaps
 * and the active messages are counted against the base header. The file also writes empty areas
 * and takes byte snapshots.
 */
#include "tests/support/jam_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrell {
inline namespace test_support {

namespace jam_test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBaseHeader = 1024;
constexpr std::size_t kFixedHeader = 76;
// Marks an absent value: a CRC with nothing behind it, or, in both halves of an index record, a
// record without a message.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// A message with this attribute bit is still loaded and checked, but not counted as active.
constexpr std::uint32_t kDeleted = 0x80000000u;
constexpr std::uint32_t kTypeLocal = 0x00800000u, kTypeEcho = 0x01000000u, kTypeNet = 0x02000000u;

// The subfields whose data has a documented limit.
const std::map<std::uint16_t, std::size_t> kLimits = {
    {0, 100}, {2, 100}, {3, 100}, {4, 100}, {6, 100}, {7, 40}, {2004, 5}};

// The file of the area with this extension, found whatever the case.
std::string FindFile(const std::string& base, const std::string& ext) {
  // The exact spelling wins. The directory is searched only when it is absent.
  if (fs::exists(base + ext)) return base + ext;
  fs::path dir = fs::path(base).parent_path();
  std::string stem = fs::path(base).filename().string();
  std::string wanted = stem + ext;
  auto lower = [](std::string s) {
    // Folds ASCII letters only. Both whole file names pass through it, so the stem may differ in
    // case as well as the extension.
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  std::error_code ignored;
  // A bare file name has no parent path and is looked for in the current directory. With the error
  // code, a directory that cannot be opened gives an empty listing instead of an exception.
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, ignored))
    if (lower(entry.path().filename().string()) == lower(wanted)) return entry.path().string();
  return "";
}

// On false, *bytes keeps what it held. An empty file counts as a success with no bytes.
bool Slurp(const std::string& path, std::string* bytes) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *bytes = out.str();
  return true;
}

std::uint32_t U32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 00 04 00 00 gives 1024. The cast to an unsigned byte keeps
  // values from 0x80 up from being sign-extended over the bits already gathered.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
  return value;
}
std::uint16_t U16(const std::string& data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[at]) |
                                    (static_cast<std::uint8_t>(data[at + 1]) << 8));
}
// The inverse of U32. It overwrites four bytes in place, so the string must already reach at + 3.
void PutU32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Accepts exactly four digits with an optional minus: "0200" and "-0500" pass, "+0200" and "200"
// do not.
bool IsUtcOffset(const std::string& text) {
  std::string digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  return digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads one message header at offset; false (with a problem) when it does not fit.
bool ReadHeader(const std::string& jhr, std::uint32_t offset, JamMessage& m, std::vector<std::string>& problems,
                const std::string& which) {
  // The fixed part must lie behind the base header and fit whole before a field is read. The sum
  // is 64-bit, so an offset near the 32-bit limit cannot wrap and pass.
  if (offset < kBaseHeader || std::uint64_t{offset} + kFixedHeader > jhr.size()) {
    problems.push_back(which + ": header offset " + std::to_string(offset) + " outside the header file");
    return false;
  }
  // The length of 4 is given because the signature ends in a zero byte, which a plain literal
  // would lose. A wrong signature is reported, but the fields are still read.
  if (jhr.compare(offset, 4, std::string("JAM\0", 4)) != 0) problems.push_back(which + ": header has no signature");
  m.revision = U16(jhr, offset + 4);
  if (m.revision != 1) problems.push_back(which + ": revision " + std::to_string(m.revision));
  if (U16(jhr, offset + 6) != 0) problems.push_back(which + ": reserved word not 0");
  std::uint32_t subfield_len = U32(jhr, offset + 8);
  m.times_read = U32(jhr, offset + 12);
  m.msgid_crc = U32(jhr, offset + 16);
  m.reply_crc = U32(jhr, offset + 20);
  m.reply_to = U32(jhr, offset + 24);
  m.reply_first = U32(jhr, offset + 28);
  m.reply_next = U32(jhr, offset + 32);
  m.date_written = U32(jhr, offset + 36);
  m.date_received = U32(jhr, offset + 40);
  m.date_processed = U32(jhr, offset + 44);
  m.number = U32(jhr, offset + 48);
  m.attribute = U32(jhr, offset + 52);
  m.attribute2 = U32(jhr, offset + 56);
  m.text_offset = U32(jhr, offset + 60);
  m.text_length = U32(jhr, offset + 64);
  m.password_crc = U32(jhr, offset + 68);
  m.cost = U32(jhr, offset + 72);
  // Also 64-bit, so that a huge SubfieldLen fails the test below instead of wrapping to a small
  // end.
  std::uint64_t end = std::uint64_t{offset} + kFixedHeader + subfield_len;
  if (end > jhr.size()) {
    problems.push_back(which + ": subfields run past the header file");
    return false;
  }
  std::size_t at = offset + kFixedHeader;
  while (at < end) {
    // A subfield starts with two 16-bit ids and a 32-bit length, 8 bytes in all. A broken one ends
    // the walk, but the message is kept with the subfields read so far.
    if (end - at < 8) {
      problems.push_back(which + ": a subfield header is cut short");
      break;
    }
    std::uint16_t lo = U16(jhr, at), hi = U16(jhr, at + 2);
    std::uint32_t length = U32(jhr, at + 4);
    if (hi != 0) problems.push_back(which + ": subfield " + std::to_string(lo) + " has HiID " + std::to_string(hi));
    if (at + 8 + std::uint64_t{length} > end) {
      problems.push_back(which + ": subfield " + std::to_string(lo) + " runs past SubfieldLen");
      break;
    }
    auto limit = kLimits.find(lo);
    // Data over its limit is reported and stored all the same.
    if (limit != kLimits.end() && length > limit->second)
      problems.push_back(which + ": subfield " + std::to_string(lo) + " longer than " + std::to_string(limit->second));
    m.subfields.emplace_back(lo, jhr.substr(at + 8, length));
    // The next subfield follows without padding: 5 bytes of data move on by 13.
    at += 8 + length;
  }
  return true;
}

// Expects the header fields, the index CRC and the text to be filled in already. A text that lies
// outside .jdt has been left empty by the caller and is reported here.
void CheckMessage(const JamMessage& m, std::uint32_t expected_number, const std::string& jdt,
                  std::vector<std::string>& problems, const std::string& which) {
  if (m.number != expected_number)
    problems.push_back(which + ": MessageNumber " + std::to_string(m.number) + ", expected " +
                       std::to_string(expected_number));
  if (std::uint64_t{m.text_offset} + m.text_length > jdt.size()) problems.push_back(which + ": text past .jdt");
  if (m.text.find('\n') != std::string::npos) problems.push_back(which + ": text holds an LF");
  if (m.receiver_crc != IndexCrcOf(m.Receiver())) problems.push_back(which + ": index CRC is not the receiver's");
  std::string msgid = m.Subfield(4);
  // Without a MSGID subfield the stored CRC must be the absent value.
  std::uint32_t wanted_msgid = msgid.empty() ? kNone : IndexCrcOf(msgid);
  if (m.msgid_crc != wanted_msgid) problems.push_back(which + ": MSGIDcrc does not match");
  // Tested one way only: a REPLYID whose CRC is absent is not reported.
  if (m.Subfield(5).empty() && m.reply_crc != kNone) problems.push_back(which + ": REPLYcrc without REPLYID");
  if (m.password_crc != kNone) problems.push_back(which + ": has a password CRC");
  // Comparing the masked bits with each single type refuses both a message with none of them and
  // one with several.
  std::uint32_t types = m.attribute & (kTypeLocal | kTypeEcho | kTypeNet);
  if (types != kTypeLocal && types != kTypeEcho && types != kTypeNet)
    problems.push_back(which + ": not exactly one area type in its attribute");
  // Another DateProcessed is accepted once the message has a DateReceived.
  if (m.date_processed != 0 && m.date_processed != m.date_written && m.date_received == 0)
    problems.push_back(which + ": DateProcessed neither 0 nor DateWritten");
  std::string tz = m.Subfield(2004);
  if (!tz.empty() && !IsUtcOffset(tz)) problems.push_back(which + ": TZUTCINFO '" + tz + "'");
}

}  // namespace

std::string JamMessage::Subfield(std::uint16_t id) const {
  for (const auto& [lo, data] : subfields)
    if (lo == id) return data;
  return "";
}

std::uint32_t IndexCrcOf(const std::string& text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) {
    std::uint8_t byte = static_cast<std::uint8_t>(c);
    // Folding before the CRC makes names that differ only in ASCII case give the same value.
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte + 32);
    crc ^= byte;
    // Takes the lowest bit first, so the register shifts right and the CRC-32 polynomial is in its
    // reflected form.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

JamAreaContents ReadJamArea(const std::string& base) {
  JamAreaContents area;
  auto& problems = area.problems;
  std::string jhr, jdt, jdx;
  area.found = Slurp(FindFile(base, ".jhr"), &jhr);
  // Only a missing .jhr ends the reading here. Without .jdt or .jdx the strings stay empty, and
  // the checks go on with them.
  if (!area.found) {
    problems.push_back("no .jhr file");
    return area;
  }
  if (!Slurp(FindFile(base, ".jdt"), &jdt)) problems.push_back("no .jdt file");
  if (!Slurp(FindFile(base, ".jdx"), &jdx)) problems.push_back("no .jdx file");
  if (FindFile(base, ".jlr").empty()) problems.push_back("no .jlr file");
  area.header_bytes = jhr.size();
  area.text_bytes = jdt.size();
  // The fields and the reserved bytes up to 1023 are read next, so a shorter file must stop here.
  if (jhr.size() < kBaseHeader) {
    problems.push_back(".jhr shorter than its base header");
    return area;
  }
  if (jhr.compare(0, 4, std::string("JAM\0", 4)) != 0) problems.push_back("base header has no signature");
  area.date_created = U32(jhr, 4);
  area.mod_counter = U32(jhr, 8);
  area.active_msgs = U32(jhr, 12);
  area.password_crc = U32(jhr, 16);
  area.base_msg_num = U32(jhr, 20);
  if (std::any_of(jhr.begin() + 24, jhr.begin() + kBaseHeader, [](char c) { return c != 0; }))
    problems.push_back("reserved bytes of the base header are not zero");
  if (jdx.size() % 8 != 0) problems.push_back(".jdx ends in a partial record");
  // Index records are 8 bytes: a .jdx of 20 bytes gives two, and the last 4 are only reported.
  area.index_records = jdx.size() / 8;

  std::uint32_t active = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> header_spans, text_spans;
  for (std::uint32_t k = 0; k < area.index_records; ++k) {
    std::uint32_t crc = U32(jdx, 8 * k), offset = U32(jdx, 8 * k + 4);
    // An unused record is skipped, yet k still advances, because a message's number follows from
    // its position: with BaseMsgNum 1, record 4 must hold message 5.
    if (crc == kNone && offset == kNone) continue;
    std::string which = "index record " + std::to_string(k);
    JamMessage m;
    m.index_position = k;
    m.receiver_crc = crc;
    m.header_offset = offset;
    // A header that cannot be read leaves the message out of the list and out of the active count,
    // so an ActiveMsgs problem can follow from it.
    if (!ReadHeader(jhr, offset, m, problems, which)) continue;
    if (std::uint64_t{m.text_offset} + m.text_length <= jdt.size()) m.text = jdt.substr(m.text_offset, m.text_length);
    CheckMessage(m, area.base_msg_num + k, jdt, problems, which);
    header_spans.emplace_back(offset, offset + kFixedHeader + U32(jhr, offset + 8));
    // An empty text covers no bytes. Its span could still lie inside another text and would then
    // be taken for an overlap.
    if (m.text_length > 0) text_spans.emplace_back(m.text_offset, std::uint64_t{m.text_offset} + m.text_length);
    if ((m.attribute & kDeleted) == 0) ++active;
    area.messages.push_back(std::move(m));
  }
  for (auto* spans : {&header_spans, &text_spans}) {
    // Sorted by start, each span needs comparing only with the one before it. Ends are exclusive:
    // 1024 to 1200 and 1200 to 1300 may touch, while a second one starting at 1190 is reported.
    std::sort(spans->begin(), spans->end());
    for (std::size_t i = 1; i < spans->size(); ++i)
      if ((*spans)[i].first < (*spans)[i - 1].second)
        problems.push_back(std::string(spans == &header_spans ? "headers" : "texts") + " overlap at " +
                           std::to_string((*spans)[i].first));
  }
  if (active != area.active_msgs)
    problems.push_back("ActiveMsgs " + std::to_string(area.active_msgs) + " but " + std::to_string(active) +
                       " messages not deleted");
  return area;
}

void CreateEmptyJamArea(const std::string& base, std::uint32_t base_msg_num) {
  // The zero fill supplies the rest, including the modification counter and the count of active
  // messages.
  std::string header(kBaseHeader, '\0');
  header.replace(0, 4, std::string("JAM\0", 4));
  PutU32(header, 4, 757382400u);  // 1994-01-01
  PutU32(header, 16, kNone);
  PutU32(header, 20, base_msg_num);
  std::ofstream(base + ".jhr", std::ios::binary) << header;
  for (const char* ext : {".jdt", ".jdx", ".jlr"}) std::ofstream(base + ext, std::ios::binary);
}

std::map<std::string, std::string> SnapshotJamArea(const std::string& base) {
  std::map<std::string, std::string> files;
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    std::string bytes;
    // For a missing file bytes stays empty, and the entry is still made, under the lower-case
    // extension whatever the file's own case.
    Slurp(FindFile(base, ext), &bytes);
    files[ext] = bytes;
  }
  return files;
}

}  // namespace jam_test

}  // namespace test_support
}  // namespace vantrell
