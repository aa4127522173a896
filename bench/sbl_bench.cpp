// The list across systems: vantrell-list sync of an echo area of 10,000
// messages of which the last 1,000 are new SBL messages (the reading after
// the pointer beside the reading of the whole area, and the real tool's
// whole run), and publish of 1,000 entries into a new area. Part of
// `make bench`.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/bench_support.h"
#include "exchange/sbl_message.h"
#include "msgbase/jam_layout.h"
#include "msgbase/jam_read.h"
#include "msgbase/stored_message.h"

using namespace vantrell;

namespace {

using bench::Format;
using bench::Row;

constexpr int kMessages = 10000;
constexpr int kNew = 1000;

double BestMs(const std::function<void()>& body, int runs = 5) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

template <typename Image>
void Append(std::string& out, const Image& image) {
  out.append(reinterpret_cast<const char*>(image.data()), image.size());
}

// An area as a tosser leaves it: messages to All first, then one SBL
// message per board from another system.
void WriteArea(const std::string& base) {
  std::string jhr, jdt, jdx;
  JamBaseHeader header;
  header.ActiveMsgs = kMessages;
  Append(jhr, EncodeJamBase(header));
  for (int i = 0; i < kMessages; ++i) {
    const bool sbl = i >= kMessages - kNew;
    char name[32];
    std::snprintf(name, sizeof name, "Far Board %05d", i);
    const std::string to = sbl ? "SBL" : "All";
    const std::string subject = sbl ? name : "Chatter";
    const std::string text =
        sbl ? EncodeSblEntry({{"name", name},
                              {"sysop", {{{"name", "Far Sysop"}}}},
                              {"service", {{{"protocol", "telnet"}, {"address", "far.example"}, {"port", 2323}}}},
                              {"location", "Far Away"},
                              {"software", "Mystic"}},
                             "--- sbbslist.js 1.68", "\r")
            : std::string("Hello all, a message of the echo's chatter.\r");
    const JamSubfield subfields[] = {{JamSubfieldId::OAddress, "3:633/2"},
                                     {JamSubfieldId::SenderName, sbl ? "Far Sysop" : "Someone"},
                                     {JamSubfieldId::ReceiverName, to},
                                     {JamSubfieldId::Subject, subject}};
    const std::string encoded = EncodeJamSubfields(subfields);
    JamMsgHeader message;
    message.SubfieldLen = static_cast<std::uint32_t>(encoded.size());
    message.MessageNumber = static_cast<std::uint32_t>(i + 1);
    message.Attribute = kJamAttrTypeEcho;
    message.Offset = static_cast<std::uint32_t>(jdt.size());
    message.TxtLen = static_cast<std::uint32_t>(text.size());
    Append(jdx, EncodeJamIndex({JamCrc(to), static_cast<std::uint32_t>(jhr.size())}));
    Append(jhr, EncodeJamMsgHeader(message));
    jhr += encoded;
    jdt += text;
  }
  for (auto [ext, bytes] : {std::pair{".jhr", &jhr}, std::pair{".jdt", &jdt}, std::pair{".jdx", &jdx}})
    std::ofstream(base + ext, std::ios::binary) << *bytes;
  std::ofstream(base + ".jlr", std::ios::binary);
}

// The real tool's whole run, in milliseconds of wall time.
double ToolMs(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  bench::RunProgram(argv);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  char scratch[] = "/tmp/vantrell-bench-sbl-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  const std::string area = dir + "/syncdata";
  WriteArea(area);

  std::size_t kept = 0;
  ReadRequest request;
  request.want = [](const StoredMessage& header) { return SblKindOf(header.to) != SblKind::Other; };
  request.after = kMessages - kNew;
  const double after_pointer = BestMs([&] { kept += ReadJamMessages(area, request).messages.size(); });
  request.after = 0;
  const double whole = BestMs([&] { kept += ReadJamMessages(area, request).messages.size(); });
  Row("sync's reading: 1,000 new SBL messages of 10,000 / the whole area",
      Format("%.2f / %.2f ms", after_pointer, whole), "only the new ones read");

  // The tool: the pointer at the old messages, an empty list to take them into.
  std::ofstream(dir + "/VANTRELL.DAT", std::ios::binary);
  std::ofstream(dir + "/VANTRELL.PTR") << "{\"jam:" << area << "\": " << kMessages - kNew << "}\n";
  const double sync = ToolMs({VANTRELL_LIST_BINARY, "-f", dir + "/VANTRELL.DAT", "sync", "--area", "jam:" + area});
  Row("vantrell-list sync taking in those 1,000 boards (whole run)", Format("%.0f ms", sync), "milliseconds");
  std::ifstream taken(dir + "/VANTRELL.DAT", std::ios::binary);
  const std::string taken_list((std::istreambuf_iterator<char>(taken)), std::istreambuf_iterator<char>());
  if (std::count(taken_list.begin(), taken_list.end(), '\n') != kNew) {
    std::fprintf(stderr, "sync took in %zd boards, not %d\n",
                 static_cast<std::ptrdiff_t>(std::count(taken_list.begin(), taken_list.end(), '\n')), kNew);
    return 1;
  }

  // Publish: 1,000 local boards into a new area, each post made durable.
  std::string list;
  for (int n = 1; n <= 1000; ++n) list += bench::BoardLine(n);
  std::ofstream(dir + "/VANTRELL.DAT", std::ios::binary | std::ios::trunc) << list;
  std::ofstream(dir + "/VANTRELL.INI") << "address = 1:234/567\n";
  const double publish =
      ToolMs({VANTRELL_LIST_BINARY, "-f", dir + "/VANTRELL.DAT", "publish", "--area", "jam:+" + dir + "/out"});
  Row("vantrell-list publish of 1,000 entries (whole run)", Format("%.0f ms", publish),
      "each message synced to disk");
  std::filesystem::remove_all(dir);
  return kept == 0 ? 1 : 0;
}
