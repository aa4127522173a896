#include "tests/support/hudson_reader.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <fstream>
#include <span>
#include <sstream>

#include "session/byte_image.h"

namespace vantrell {
inline namespace test_support {

namespace hudson_test {
namespace {

std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

std::span<const std::uint8_t> Bytes(const std::string& data, std::size_t offset, std::size_t size) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()) + offset, size};
}

// The records of a file, and a problem when a partial record is left over.
std::vector<std::span<const std::uint8_t>> Records(const std::string& data, std::size_t size,
                                                   const std::string& name,
                                                   std::vector<std::string>& problems) {
  std::vector<std::span<const std::uint8_t>> records;
  for (std::size_t at = 0; at + size <= data.size(); at += size) records.push_back(Bytes(data, at, size));
  if (data.size() % size != 0)
    problems.push_back(name + " ends in a partial record (" + std::to_string(data.size()) + " bytes)");
  return records;
}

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
  std::array<std::size_t, kBoardCount> per_board{};
  for (const MsgHdrRecord& header : base.headers) {
    if (header.Board >= 1 && header.Board <= kBoardCount)
      ++per_board[header.Board - 1];
    else
      problems.push_back("message " + std::to_string(header.MsgNum) + " on board " +
                         std::to_string(header.Board));
  }
  for (std::size_t board = 0; board < kBoardCount; ++board)
    Check(per_board[board] == base.ActiveMsgs[board], problems,
          "board " + std::to_string(board + 1) + ": ActiveMsgs " + std::to_string(base.ActiveMsgs[board]) +
              " but " + std::to_string(per_board[board]) + " headers");
}

void CheckMessages(HudsonBase& base) {
  auto& problems = base.problems;
  std::size_t next_free_block = 0;
  for (std::size_t i = 0; i < base.headers.size(); ++i) {
    const MsgHdrRecord& header = base.headers[i];
    std::string which = "message " + std::to_string(header.MsgNum);
    if (i < base.index.size())
      Check(base.index[i].MsgNum == header.MsgNum && base.index[i].Board == header.Board, problems,
            "index entry " + std::to_string(i) + " does not point at " + which);
    if (i < base.addressees.size())
      Check(base.addressees[i] == header.WhoTo.view(), problems, which + ": addressee index out of step");
    if (i > 0) Check(header.MsgNum > base.headers[i - 1].MsgNum, problems, which + " out of order");
    Check(header.MsgNum >= base.LowMsg && header.MsgNum <= base.HighMsg, problems,
          which + " outside LowMsg to HighMsg");
    Check(header.NumBlocks >= 1, problems, which + " has no text block");
    Check(header.StartBlock >= next_free_block, problems, which + " shares text blocks");
    std::size_t end = std::size_t{header.StartBlock} + header.NumBlocks;
    if (end > base.blocks.size()) {
      problems.push_back(which + " has blocks beyond MSGTXT.BBS");
      continue;
    }
    next_free_block = end;
    for (std::size_t b = header.StartBlock; b < end; ++b) {
      const MsgTxtImage& block = base.blocks[b];
      std::size_t length = block[0];
      Check(length >= 1, problems, which + ": empty text block " + std::to_string(b));
      bool zero_after = true;
      for (std::size_t k = 1 + length; k < block.size(); ++k) zero_after = zero_after && block[k] == 0;
      Check(zero_after, problems, which + ": bytes after the text in block " + std::to_string(b));
    }
  }
  if (!base.headers.empty())
    Check(base.headers.back().MsgNum == base.HighMsg, problems, "HighMsg is not the last message number");
}

std::atomic<unsigned> scratch_counter{0};

}  // namespace

std::string HudsonBase::TextOf(const MsgHdrRecord& header) const {
  std::string text;
  for (std::size_t b = header.StartBlock; b < std::size_t{header.StartBlock} + header.NumBlocks; ++b) {
    if (b >= blocks.size()) break;
    text.append(reinterpret_cast<const char*>(blocks[b].data()) + 1, blocks[b][0]);
  }
  return text;
}

HudsonBase ReadHudsonBase(const std::string& directory, PastCounts past_counts) {
  std::string dir = WithSlash(directory);
  HudsonBase base;
  auto& problems = base.problems;

  std::string info = ReadBytes(dir + "MSGINFO.BBS");
  Check(info.size() == kMsgInfoSize, problems, "MSGINFO.BBS holds " + std::to_string(info.size()) + " bytes");
  if (info.size() >= kMsgInfoSize) {
    auto image = Bytes(info, 0, kMsgInfoSize);
    base.LowMsg = InfoWord(image, InfoField::LowMsg);
    base.HighMsg = InfoWord(image, InfoField::HighMsg);
    base.TotalMsgs = InfoWord(image, InfoField::TotalMsgs);
    for (std::size_t board = 1; board <= kBoardCount; ++board)
      base.ActiveMsgs[board - 1] = vantrell::ActiveMsgs(image, board);
  }

  // The tail one unfinished post can leave, dropped when the counts are trusted.
  auto counted = [&](std::string data, std::size_t size) {
    std::size_t keep = std::size_t{base.TotalMsgs} * size;
    if (past_counts == PastCounts::Ignored && data.size() > keep && data.size() <= keep + size) data.resize(keep);
    return data;
  };
  std::string idx = counted(ReadBytes(dir + "MSGIDX.BBS"), kMsgIdxSize);
  for (auto record : Records(idx, kMsgIdxSize, "MSGIDX.BBS", problems))
    base.index.push_back({ReadU16(record, Field(IdxField::MsgNum).offset),
                          ReadU8(record, Field(IdxField::Board).offset)});
  std::string hdr = counted(ReadBytes(dir + "MSGHDR.BBS"), kMsgHdrSize);
  for (auto record : Records(hdr, kMsgHdrSize, "MSGHDR.BBS", problems))
    base.headers.push_back(DecodeMsgHdr(record));
  std::string txt = ReadBytes(dir + "MSGTXT.BBS");
  if (past_counts == PastCounts::Ignored) txt.resize(txt.size() / kMsgTxtSize * kMsgTxtSize);
  for (auto record : Records(txt, kMsgTxtSize, "MSGTXT.BBS", problems)) {
    MsgTxtImage block{};
    std::copy(record.begin(), record.end(), block.begin());
    base.blocks.push_back(block);
  }
  std::string to_idx = counted(ReadBytes(dir + "MSGTOIDX.BBS"), kMsgToIdxSize);
  for (auto record : Records(to_idx, kMsgToIdxSize, "MSGTOIDX.BBS", problems))
    base.addressees.push_back(ReadPascalText(record, Field(ToIdxField::WhoTo).offset, 35));

  CheckCounts(base);
  CheckMessages(base);
  return base;
}

void CreateEmptyBase(const std::string& directory, std::uint16_t low_msg) {
  std::string dir = WithSlash(directory);
  std::filesystem::create_directories(dir);
  MsgInfoImage info{};
  SetInfoWord(info, InfoField::LowMsg, low_msg);
  SetInfoWord(info, InfoField::HighMsg, static_cast<std::uint16_t>(low_msg > 0 ? low_msg - 1 : 0));
  WriteBytes(dir + "MSGINFO.BBS", std::string(info.begin(), info.end()));
  for (const char* name : {"MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGTOIDX.BBS"}) WriteBytes(dir + name, "");
}

std::map<std::string, std::string> SnapshotBase(const std::string& directory) {
  std::string dir = WithSlash(directory);
  std::map<std::string, std::string> files;
  for (const RecordLayout* layout : kHudsonLayouts) {
    std::string name(layout->file);
    files[name] = ReadBytes(dir + name);
  }
  return files;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

ScratchDir::ScratchDir() {
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("vantrell-hudson-" + std::to_string(std::random_device{}()) + "-" +
                             std::to_string(scratch_counter++));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string() + "/";
      return;
    }
  }
}

ScratchDir::~ScratchDir() {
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
    messages.push_back(line.size() >= kPrefix ? line.substr(kPrefix) : line);
  }
  return messages;
}

}  // namespace hudson_test

}  // namespace test_support
}  // namespace vantrell
