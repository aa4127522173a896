// The list and the message base as they grow: load, search and save of
// VANTRELL.DAT with 150, 10,000 and 30,000 boards (each beside the figures
// of the size before, scaled up as linear growth would), and one
// post into a Hudson base and into a JAM area of 10 and of 50,000 messages.
// Part of `make bench`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "app/search_bbses.h"
#include "bench/bench_support.h"
#include "console/comm_port.h"
#include "console/console_state.h"
#include "msgbase/hudson_layout.h"
#include "msgbase/jam_layout.h"
#include "msgbase/jam_post.h"
#include "msgbase/post_msg.h"
#include "platform/fakes.h"
#include "platform/files.h"
#include "session/door_session.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

using bench::Format;
using bench::Row;

// The best of several runs of body, in milliseconds; prepare runs before
// each, outside the time.
double BestMs(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void WriteFile(const std::string& name, const std::string& contents) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << contents;
}

// A list of n boards; only the last one has the software searched for.
std::string ListFile(int n) {
  std::string list;
  for (int i = 1; i < n; ++i) list += bench::BoardLine(i);
  BbsEntry last = ParseBbsList(bench::BoardLine(n), 1).front();
  last.Software = "Needle";
  return list + FormatBbsLine(last);
}

// A caller in Color mode whose keys are queued; what the door sends is kept
// in memory, so the figures are the door's own work.
FakeConnection* QuietCaller(std::string_view keys) {
  Session = DoorSession{};
  Console = ConsoleState{};
  Session.LocalMode = false;
  Session.MinutesLeft = 60;
  Session.DisplayMode = DisplayMode::Color;
  auto connection = std::make_unique<FakeConnection>();
  FakeConnection* caller = connection.get();
  caller->input = keys;
  UseConnection(std::move(connection));
  return caller;
}

struct ListFigures {
  double load, search, save;
};

ListFigures MeasureList(int n) {
  const std::string file = ListFile(n);
  ListFigures f{};
  f.load = BestMs(5, [&] { WriteFile("VANTRELL.DAT", file); BbsList.Clear(); }, [] { LoadBbsList(); });
  // Search by software for the text only the last board has; one page.
  f.search = BestMs(5, [] { QuietCaller("bNeedle\r\r"); }, [] { SearchBbses(); });
  // One new board saved: the file read again under its lock, rewritten whole.
  f.save = BestMs(3,
                  [&] {
                    WriteFile("VANTRELL.DAT", file);
                    BbsList.Clear();
                    LoadBbsList();
                    BbsList.AddSlot();
                    BbsList.Entry(BbsList.Count()).Name = "New Board";
                  },
                  [] { SaveBbsList(); });
  UseConnection(nullptr);
  return f;
}

// Each size beside the figures of the size before it scaled up by the ratio
// of the sizes: linear growth or better stays at or under that reference.
void ListSizes() {
  int previous_size = 0;
  ListFigures previous{};
  for (int n : {150, 10000, 30000}) {
    const ListFigures f = MeasureList(n);
    Row(Format("List of %.0f boards: load / search / save", n),
        Format("%.2f / %.2f / %.2f ms", f.load, f.search, f.save), "grows linearly");
    if (previous_size != 0) {
      const double scale = static_cast<double>(n) / previous_size;
      Row(Format("  reference: %.0f boards' figures times %.1f", previous_size, scale),
          Format("%.2f / %.2f / %.2f ms", previous.load * scale, previous.search * scale, previous.save * scale),
          "(linear growth)");
    }
    previous_size = n;
    previous = f;
  }
}

// A Hudson base of n one-block messages on board 1, written directly.
void CreateBase(const std::string& dir, std::uint16_t n) {
  fs::create_directories(dir);
  MsgInfoImage info{};
  SetInfoWord(info, InfoField::LowMsg, 1);
  SetInfoWord(info, InfoField::HighMsg, n);
  SetInfoWord(info, InfoField::TotalMsgs, n);
  SetActiveMsgs(info, 1, n);
  std::string idx, hdr, txt, to_idx;
  for (std::uint16_t i = 1; i <= n; ++i) {
    MsgIdxImage index = EncodeMsgIdx(i, 1);
    idx.append(index.begin(), index.end());
    MsgHdrRecord header;
    header.MsgNum = i;
    header.StartBlock = static_cast<std::uint16_t>(i - 1);
    header.NumBlocks = 1;
    header.Board = 1;
    header.MsgAttr = 0x40;
    header.PostDate = "01-08-94";
    header.PostTime = "12:00";
    header.WhoTo = "All";
    header.WhoFrom = "Bench";
    header.Subject = "Message";
    MsgHdrImage image = EncodeMsgHdr(header);
    hdr.append(image.begin(), image.end());
    std::string block(kMsgTxtSize, '\0');
    const std::string text = "A message of the benchmark's base.\r";
    block[0] = static_cast<char>(text.size());
    block.replace(1, text.size(), text);
    txt += block;
    MsgToIdxImage to = EncodeMsgToIdx("All");
    to_idx.append(to.begin(), to.end());
  }
  WriteFile(dir + "/MSGINFO.BBS", std::string(info.begin(), info.end()));
  WriteFile(dir + "/MSGIDX.BBS", idx);
  WriteFile(dir + "/MSGHDR.BBS", hdr);
  WriteFile(dir + "/MSGTXT.BBS", txt);
  WriteFile(dir + "/MSGTOIDX.BBS", to_idx);
}

// One announcement-sized post (twelve lines) into the base; best of five.
double PostMs(const std::string& dir) {
  Session = DoorSession{};
  Session.HostKind = BbsType::RA200;
  std::uint16_t result = 0;
  double ms = BestMs(
      5,
      [] {
        PostHeader = MsgHdrRecord{};
        PostHeader.Board = 1;
        PostHeader.WhoTo = "All";
        PostHeader.WhoFrom = "Vantrell BBS-List";
        PostHeader.Subject = "New BBS Posted by Vantrell 2.0 - Night Owl";
        PostHeader.PostDate = "01-08-94";
        PostHeader.PostTime = "12:00";
        PostHeader.MsgAttr = 0x40;
        for (std::size_t i = 1; i <= 12; ++i) PostText[i] = "   A line of the announcement of a new board.\r";
      },
      [&] { result = PostMsg(12, dir + "/"); });
  return result == 0 ? ms : -static_cast<double>(result);
}

void Posting() {
  CreateBase("base10", 10);
  CreateBase("base50000", 50000);
  double small = PostMs("base10");
  double large = PostMs("base50000");
  Row("One post into a base of 50,000 messages", Format("%.3f ms", large), "ratio near 1");
  Row("  reference: one post into a base of 10 messages", Format("%.3f ms (ratio %.2f)", small, large / small),
      "(for comparison)");
}

// A JAM area of n messages to "All", written directly.
void CreateJamArea(const std::string& base, std::uint32_t n) {
  JamBaseHeader base_header;
  base_header.ActiveMsgs = n;
  const JamBaseImage base_image = EncodeJamBase(base_header);
  std::string jhr(base_image.begin(), base_image.end()), jdt, jdx;
  const std::string text = "A message of the benchmark's area.\r";
  const JamSubfield subfields[] = {{JamSubfieldId::SenderName, "Bench"},
                                   {JamSubfieldId::ReceiverName, "All"},
                                   {JamSubfieldId::Subject, "Message"}};
  const std::string encoded = EncodeJamSubfields(subfields);
  for (std::uint32_t i = 0; i < n; ++i) {
    JamMsgHeader header;
    header.SubfieldLen = static_cast<std::uint32_t>(encoded.size());
    header.MessageNumber = i + 1;
    header.Attribute = kJamAttrLocal | kJamAttrTypeLocal;
    header.Offset = static_cast<std::uint32_t>(jdt.size());
    header.TxtLen = static_cast<std::uint32_t>(text.size());
    const JamIndexImage index = EncodeJamIndex({JamCrc("All"), static_cast<std::uint32_t>(jhr.size())});
    jdx.append(index.begin(), index.end());
    const JamMsgHeaderImage image = EncodeJamMsgHeader(header);
    jhr.append(image.begin(), image.end());
    jhr += encoded;
    jdt += text;
  }
  WriteFile(base + ".jhr", jhr);
  WriteFile(base + ".jdt", jdt);
  WriteFile(base + ".jdx", jdx);
  WriteFile(base + ".jlr", "");
}

struct JamPostFigures {
  double ms = 0;
  int reads = 0;  // read calls of one post
};

// One announcement-sized post (twelve lines) into the area; best of five,
// and how many reads one post makes.
JamPostFigures JamPost(const std::string& base) {
  Session = DoorSession{};
  OutgoingMessage message;
  message.WhoFrom = "Vantrell BBS-List";
  message.WhoTo = "All";
  message.Subject = "New BBS Posted by Vantrell 2.0 - Night Owl";
  message.Program = "Vantrell 2.0";
  message.Lines.assign(12, "   A line of the announcement of a new board.\r");
  JamArea area;
  area.base = base;
  std::uint16_t result = 0;
  JamPostFigures figures;
  figures.ms = BestMs(5, [] {}, [&] { result = PostJamMsg(message, area); });
  int reads = 0;
  SetFileFault([&](std::string_view, FileOp op) {
    if (op == FileOp::Read) ++reads;
    return 0;
  });
  PostJamMsg(message, area);
  SetFileFault({});
  figures.reads = reads;
  if (result != kJamPosted) figures.ms = -static_cast<double>(result);
  return figures;
}

void JamPosting() {
  CreateJamArea("jam10", 10);
  CreateJamArea("jam50000", 50000);
  const JamPostFigures small = JamPost("jam10");
  const JamPostFigures large = JamPost("jam50000");
  Row("One JAM post into an area of 50,000 messages", Format("%.3f ms, %.0f reads", large.ms, large.reads),
      "ratio near 1");
  Row("  reference: into an area of 10 messages",
      Format("%.3f ms, %.0f reads (ratio %.2f)", small.ms, small.reads, large.ms / small.ms), "(for comparison)");
}

}  // namespace

int main() {
  bench::NodeDirectory node(0);
  fs::current_path(node.path());
  ListSizes();
  Posting();
  JamPosting();
  return 0;
}
