// The Hudson message base as the host left it, in any state: a post either
// adds exactly one message's records after the ones MSGINFO.BBS counts (a
// tail an unfinished post left beyond them cut back first), or leaves all
// five files as they were.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "msgbase/hudson_layout.h"
#include "msgbase/post_msg.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

constexpr const char* kFiles[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGTOIDX.BBS"};
constexpr std::size_t kRecordSizes[] = {kMsgInfoSize, kMsgIdxSize, kMsgHdrSize, kMsgTxtSize, kMsgToIdxSize};

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const char* name : kFiles) files[name] = ReadScratchFile(std::string("base/") + name);
  return files;
}

}  // namespace

// Bytes 0-4: the number of records of each file (MSGINFO.BBS: 0, 1 or a
// short one); byte 5: the number of lines posted; the rest fills the files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  if (size < 6) return 0;
  FuzzInput input(data, size);
  FuzzInput fill = input.subspan(6);
  ConsoleHarness harness;
  Session.HostKind = BbsType::QBBS276;
  std::filesystem::create_directories("base");
  std::size_t at = 0;
  for (std::size_t f = 0; f < 5; ++f) {
    std::size_t length = f == 0 ? (input[0] % 3 == 2 ? 100 : (input[0] % 3) * kMsgInfoSize)
                                : (input[f] % 6) * kRecordSizes[f];
    std::string contents;
    for (std::size_t i = 0; i < length; ++i)
      contents.push_back(fill.empty() ? '\0' : static_cast<char>(fill[(at + i) % fill.size()]));
    at += length;
    WriteScratchFile("base/" + std::string(kFiles[f]), contents);
  }
  PostHeader = MsgHdrRecord{};
  PostHeader.Board = static_cast<std::uint8_t>(1 + input[5] % 200);
  PostHeader.WhoTo = "All";
  PostHeader.WhoFrom = "Fuzz";
  PostHeader.Subject = "A post into any base";
  std::uint16_t lines = static_cast<std::uint16_t>(input[5] % 24);
  for (std::size_t i = 1; i <= lines; ++i) PostText[i] = std::string(40 + i, 'x') + "\r";

  const std::map<std::string, std::string> before = Snapshot();
  std::uint16_t result = 0xFFFF;
  RunReader([&] { result = PostMsg(lines, "base/"); });
  const std::map<std::string, std::string> after = Snapshot();
  if (result == 0) {
    // One index, header and addressee record after the counted ones, which
    // are kept; the text grows past what the counted ones hold.
    const std::string& info = before.at("MSGINFO.BBS");
    std::size_t counted = InfoWord(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(info.data()),
                                                                 kMsgInfoSize),
                                   InfoField::TotalMsgs);
    for (std::size_t f : {1, 2, 4}) {
      const std::string& old_file = before.at(kFiles[f]);
      const std::string& new_file = after.at(kFiles[f]);
      std::size_t kept = counted * kRecordSizes[f];
      if (new_file.size() != kept + kRecordSizes[f] || new_file.compare(0, kept, old_file, 0, kept) != 0)
        std::abort();
    }
    if (after.at("MSGTXT.BBS").size() <= PostHeader.StartBlock * kMsgTxtSize ||
        after.at("MSGTXT.BBS").compare(0, PostHeader.StartBlock * kMsgTxtSize, before.at("MSGTXT.BBS"), 0,
                                       PostHeader.StartBlock * kMsgTxtSize) != 0)
      std::abort();
  } else if (result != 0xFFFF && after != before) {
    std::abort();
  }
  return 0;
}
