/*
 * Loads a message base from disk into one HudsonBase and appends a sentence to its problems list
 * for a broken rule instead of stopping there. MSGINFO.BBS is read first, because its TotalMsgs
 * can decide how much of the other files counts. Those files are then cut into fixed-size records
 * and decoded, and the two checks run last, since they compare the finished lists with each other.
 * Around the reader stand whole-file reads and writes, a maker of empty bases, snapshots, scratch
 * directories and a reader of the debug log.
 */
#include "tests/support/hudson_reader.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace vantrell {
inline namespace test_support {

namespace hudson_test {
namespace {

// The record sizes of the five files, as the format gives them.
constexpr std::size_t kInfoBytes = 406;   // LowMsg, HighMsg, TotalMsgs, then 200 ActiveMsgs words
constexpr std::size_t kIdxBytes = 3;      // MsgNum word, Board byte
constexpr std::size_t kHdrBytes = 187;    // the header's fields, below
constexpr std::size_t kBlockBytes = 256;  // a length byte, 255 characters
constexpr std::size_t kToIdxBytes = 36;   // WhoTo as a string[35]
constexpr const char* kFileNames[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGTOIDX.BBS"};

// An empty directory stays empty, so the file names resolve against the current directory and not
// against the root.
std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

// Little-endian numbers at an offset of a record.
std::uint8_t Byte(const std::string& record, std::size_t at) { return static_cast<std::uint8_t>(record[at]); }
// The low byte comes first: bytes 0x34 0x12 give 0x1234. The caller must make sure that both at
// and at + 1 lie inside the record.
std::uint16_t Word(const std::string& record, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(record, at) | (Byte(record, at + 1) << 8));
}

// A string[size] at an offset: a length byte, then that many of its size
// character positions; a length byte past the size is a problem, and the
// text is cut to the size.
std::string PascalText(const std::string& record, std::size_t at, std::size_t size, const std::string& which,
                       std::vector<std::string>& problems) {
  std::size_t length = Byte(record, at);
  if (length > size) {
    problems.push_back(which + ": length " + std::to_string(length) + " of a " + std::to_string(size) +
                       "-character field");
    length = size;
  }
  // The cut above keeps this inside the record. Subject, the last field of a header, starts at 114
  // and takes 1 + 72 bytes, which ends exactly at 187.
  return record.substr(at + 1, length);
}

// A MSGHDR.BBS record, field by field at the offsets the format gives.
MsgHdrRecord HeaderOf(const std::string& r, std::vector<std::string>& problems) {
  MsgHdrRecord h;
  // Read before the strings, because their problem texts name the message by this number.
  h.MsgNum = Word(r, 0);
  h.PrevReply = Word(r, 2);
  h.NextReply = Word(r, 4);
  h.TimesRead = Word(r, 6);
  h.StartBlock = Word(r, 8);
  h.NumBlocks = Word(r, 10);
  h.DestNet = Word(r, 12);
  h.DestNode = Word(r, 14);
  h.OrigNet = Word(r, 16);
  h.OrigNode = Word(r, 18);
  h.DestZone = Byte(r, 20);
  h.OrigZone = Byte(r, 21);
  h.Cost = Word(r, 22);
  h.MsgAttr = Byte(r, 24);
  h.NetAttr = Byte(r, 25);
  h.Board = Byte(r, 26);
  const std::string which = "header of message " + std::to_string(h.MsgNum);
  // A string field takes one byte more than its size, for the length: PostTime at 27 takes 6
  // bytes, so PostDate starts at 33, WhoTo at 42, WhoFrom at 78 and Subject at 114.
  h.PostTime = PascalText(r, 27, 5, which + " PostTime", problems);
  h.PostDate = PascalText(r, 33, 8, which + " PostDate", problems);
  h.WhoTo = PascalText(r, 42, 35, which + " WhoTo", problems);
  h.WhoFrom = PascalText(r, 78, 35, which + " WhoFrom", problems);
  h.Subject = PascalText(r, 114, 72, which + " Subject", problems);
  return h;
}

// The records of a file, and a problem when a partial record is left over.
std::vector<std::string> Records(const std::string& data, std::size_t size, const std::string& name,
                                 std::vector<std::string>& problems) {
  std::vector<std::string> records;
  // Only whole records are cut out, so the decoders may read any offset below size. A header file
  // of 400 bytes gives two records of 187 and leaves 26 bytes, which the test below reports.
  for (std::size_t at = 0; at + size <= data.size(); at += size) records.push_back(data.substr(at, size));
  if (data.size() % size != 0)
    problems.push_back(name + " ends in a partial record (" + std::to_string(data.size()) + " bytes)");
  return records;
}

// The text in what is built by the caller even when the rule holds, so a call whose text or
// condition indexes a list needs its own bounds test first.
void Check(bool holds, std::vector<std::string>& problems, const std::string& what) {
  if (!holds) problems.push_back(what);
}

void CheckCounts(HudsonBase& base) {
  auto& problems = base.problems;
  std::size_t n = base.headers.size();
  Check(base.TotalMsgs == n, problems,
        "TotalMsgs " + std::to_string(base.TotalMsgs) + " but " + std::to_string(n) + " headers");
  Check(base.index.size() == n, problems, std::to_string(base.index.size()) + " index entries for " +
                                              std::to_string(n) + " headers");
  Check(base.addressees.size() == n, problems, std::to_string(base.addressees.size()) +
                                                   " addressee entries for " + std::to_string(n) + " headers");
  // Counts the headers of each board afresh, board 1 at position 0 as in ActiveMsgs, to compare
  // them with the stored counts.
  std::array<std::size_t, kBoards> per_board{};
  for (const MsgHdrRecord& header : base.headers) {
    // A board of 0 or above 200 has no place in the array, so it is reported here and counted for
    // no board.
    if (header.Board >= 1 && header.Board <= kBoards)
      ++per_board[header.Board - 1];
    else
      problems.push_back("message " + std::to_string(header.MsgNum) + " on board " +
                         std::to_string(header.Board));
  }
  for (std::size_t board = 0; board < kBoards; ++board)
    Check(per_board[board] == base.ActiveMsgs[board], problems,
          "board " + std::to_string(board + 1) + ": ActiveMsgs " + std::to_string(base.ActiveMsgs[board]) +
              " but " + std::to_string(per_board[board]) + " headers");
}

void CheckMessages(HudsonBase& base) {
  auto& problems = base.problems;
  // The first block past those of the messages seen so far. A message must start there or later,
  // so gaps are accepted but shared or backward blocks are not: after a message with StartBlock 0
  // and NumBlocks 3, the next may start at 3 or 5, not at 2.
  std::size_t next_free_block = 0;
  for (std::size_t i = 0; i < base.headers.size(); ++i) {
    const MsgHdrRecord& header = base.headers[i];
    std::string which = "message " + std::to_string(header.MsgNum);
    // The lists can differ in length, which CheckCounts has already reported; here only entries
    // that exist are compared.
    if (i < base.index.size())
      Check(base.index[i].MsgNum == header.MsgNum && base.index[i].Board == header.Board, problems,
            "index entry " + std::to_string(i) + " does not point at " + which);
    if (i < base.addressees.size())
      Check(base.addressees[i] == header.WhoTo.view(), problems, which + ": addressee index out of step");
    // Strictly greater, so a repeated number is reported as well as a falling one.
    if (i > 0) Check(header.MsgNum > base.headers[i - 1].MsgNum, problems, which + " out of order");
    Check(header.MsgNum >= base.LowMsg && header.MsgNum <= base.HighMsg, problems,
          which + " outside LowMsg to HighMsg");
    Check(header.NumBlocks >= 1, problems, which + " has no text block");
    Check(header.StartBlock >= next_free_block, problems, which + " shares text blocks");
    // Added as std::size_t so that the end cannot wrap at 16 bits: 65535 + 2 is 65537, not 1.
    std::size_t end = std::size_t{header.StartBlock} + header.NumBlocks;
    if (end > base.blocks.size()) {
      problems.push_back(which + " has blocks beyond MSGTXT.BBS");
      // Skips the block loop, which would index past the list, and leaves next_free_block alone so
      // that one bad range does not make the later messages look as if they shared blocks.
      continue;
    }
    next_free_block = end;
    for (std::size_t b = header.StartBlock; b < end; ++b) {
      const TextBlock& block = base.blocks[b];
      std::size_t length = block[0];
      Check(length >= 1, problems, which + ": empty text block " + std::to_string(b));
      bool zero_after = true;
      // With a length of 10, bytes 11 to 255 must be zero. A full block of 255 leaves nothing to
      // look at.
      for (std::size_t k = 1 + length; k < block.size(); ++k) zero_after = zero_after && block[k] == 0;
      Check(zero_after, problems, which + ": bytes after the text in block " + std::to_string(b));
    }
  }
  // back() needs at least one header; an empty base has no last number to compare.
  if (!base.headers.empty())
    Check(base.headers.back().MsgNum == base.HighMsg, problems, "HighMsg is not the last message number");
}

// Shared by all ScratchDir objects of the process, so two of them get different names even when
// their random numbers agree.
std::atomic<unsigned> scratch_counter{0};

}  // namespace

std::string HudsonBase::TextOf(const MsgHdrRecord& header) const {
  std::string text;
  for (std::size_t b = header.StartBlock; b < std::size_t{header.StartBlock} + header.NumBlocks; ++b) {
    // A header may point past MSGTXT.BBS, since the checks only report it; the text then ends with
    // the last block that exists.
    if (b >= blocks.size()) break;
    // Skips the length byte and takes as many characters as it says, so the filling of a block is
    // left out.
    text.append(reinterpret_cast<const char*>(blocks[b].data()) + 1, blocks[b][0]);
  }
  return text;
}

HudsonBase ReadHudsonBase(const std::string& directory, PastCounts past_counts) {
  std::string dir = WithSlash(directory);
  HudsonBase base;
  auto& problems = base.problems;

  std::string info = ReadBytes(dir + "MSGINFO.BBS");
  Check(info.size() == kInfoBytes, problems, "MSGINFO.BBS holds " + std::to_string(info.size()) + " bytes");
  // A file that is too long is a problem but is still read. One that is too short leaves every
  // count at 0.
  if (info.size() >= kInfoBytes) {
    base.LowMsg = Word(info, 0);
    base.HighMsg = Word(info, 2);
    base.TotalMsgs = Word(info, 4);
    // Board 1 has its word at offset 6 and board 200 at 404, the last two of the 406 bytes.
    for (std::size_t board = 1; board <= kBoards; ++board) base.ActiveMsgs[board - 1] = Word(info, 4 + 2 * board);
  }

  // The tail one unfinished post can leave, dropped when the counts are trusted.
  auto counted = [&](std::string data, std::size_t size) {
    std::size_t keep = std::size_t{base.TotalMsgs} * size;
    // With TotalMsgs 3, headers should end at 561 bytes. A file of 562 to 748 bytes is cut to 561,
    // while a longer one stays whole so that the checks report its surplus records.
    if (past_counts == PastCounts::Ignored && data.size() > keep && data.size() <= keep + size) data.resize(keep);
    return data;
  };
  std::string idx = counted(ReadBytes(dir + "MSGIDX.BBS"), kIdxBytes);
  for (const std::string& record : Records(idx, kIdxBytes, "MSGIDX.BBS", problems))
    base.index.push_back({Word(record, 0), Byte(record, 2)});
  std::string hdr = counted(ReadBytes(dir + "MSGHDR.BBS"), kHdrBytes);
  for (const std::string& record : Records(hdr, kHdrBytes, "MSGHDR.BBS", problems))
    base.headers.push_back(HeaderOf(record, problems));
  std::string txt = ReadBytes(dir + "MSGTXT.BBS");
  // Integer division rounds down to whole blocks: 600 bytes become 512. Whole blocks that no
  // message uses stay.
  if (past_counts == PastCounts::Ignored) txt.resize(txt.size() / kBlockBytes * kBlockBytes);
  for (const std::string& record : Records(txt, kBlockBytes, "MSGTXT.BBS", problems)) {
    TextBlock block{};
    std::copy(record.begin(), record.end(), block.begin());
    base.blocks.push_back(block);
  }
  std::string to_idx = counted(ReadBytes(dir + "MSGTOIDX.BBS"), kToIdxBytes);
  for (const std::string& record : Records(to_idx, kToIdxBytes, "MSGTOIDX.BBS", problems))
    base.addressees.push_back(PascalText(record, 0, 35, "MSGTOIDX.BBS record", problems));

  CheckCounts(base);
  CheckMessages(base);
  return base;
}

void CreateEmptyBase(const std::string& directory, std::uint16_t low_msg) {
  std::string dir = WithSlash(directory);
  std::filesystem::create_directories(dir);
  std::string info(kInfoBytes, '\0');
  // An empty base has HighMsg one below LowMsg, as 99 for 100. For 0 it stays 0, since subtracting
  // would wrap to 65535.
  const std::uint16_t high = static_cast<std::uint16_t>(low_msg > 0 ? low_msg - 1 : 0);
  info[0] = static_cast<char>(low_msg & 0xFF);
  info[1] = static_cast<char>(low_msg >> 8);
  info[2] = static_cast<char>(high & 0xFF);
  info[3] = static_cast<char>(high >> 8);
  WriteBytes(dir + "MSGINFO.BBS", info);
  // Writing an empty string also truncates, so a base already in the directory is emptied.
  for (const char* name : {"MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGTOIDX.BBS"}) WriteBytes(dir + name, "");
}

std::map<std::string, std::string> SnapshotBase(const std::string& directory) {
  std::string dir = WithSlash(directory);
  std::map<std::string, std::string> files;
  // Keyed by the bare name, so snapshots of two directories can be compared directly.
  for (const char* name : kFileNames) files[name] = ReadBytes(dir + name);
  return files;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing or empty file inserts nothing, and the result is an empty string.
  content << in.rdbuf();
  return content.str();
}

ScratchDir::ScratchDir() {
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("vantrell-hudson-" + std::to_string(std::random_device{}()) + "-" +
                             std::to_string(scratch_counter++));
    // create_directory returns false when the name already exists, and the loop then tries
    // another, so a directory in use is not taken over. Other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string() + "/";
      return;
    }
  }
}

ScratchDir::~ScratchDir() {
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> DebugMessages(const std::string& dir, const std::string& node) {
  // " % " + MM-DD-YY + two blanks + HH:MM:SS.hh + three blanks.
  constexpr std::size_t kPrefix = 3 + 8 + 2 + 11 + 3;
  std::vector<std::string> messages;
  std::istringstream log(ReadBytes(WithSlash(dir) + "DEBUG" + node + ".MXD"));
  std::string line;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix is 27 characters long. A shorter line is kept whole, and one of exactly 27 gives
    // an empty message.
    messages.push_back(line.size() >= kPrefix ? line.substr(kPrefix) : line);
  }
  return messages;
}

}  // namespace hudson_test

}  // namespace test_support
}  // namespace vantrell
