// The display codes that read EXITINFO.BBS, shown over a record converted
// from a QBBS 2.76 host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/display_file.h"
#include "exitinfo/convert_exit_info.h"
#include "session/byte_image.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace fs = std::filesystem;

TEST(ConvertedExitInfo, DisplayCodesShowTheHostsValues) {
  ConsoleHarness harness;
  harness.LocalOnly(DisplayMode::Color);
  char pattern[] = "/tmp/vxdXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;

  // 702 bytes is the size of a QBBS 2.76 record. Fields not set below stay zero.
  std::vector<std::uint8_t> host(702, 0);
  WritePascalText(host, 241, 35, "Ann Caller");
  WritePascalText(host, 319, 12, "555-0123");
  WritePascalText(host, 351, 8, "12-24-94");
  host[360] = 0x40;
  // Credit and MinutesUsed both have their top bit set but are shown differently: 0xFFFF as the
  // unsigned 65535, 0xFFFB as signed, 65531 - 65536 = -5.
  WriteU16(host, 365, 0xFFFF);   // Credit
  WriteU16(host, 373, 100);      // Security
  WriteU16(host, 387, 0xFFFB);   // MinutesUsed, -5
  WriteU16(host, 449, 7);        // NumberPages
  std::ofstream(dir + "/EXITINFO.BBS", std::ios::binary)
      .write(reinterpret_cast<const char*>(host.data()), static_cast<std::streamsize>(host.size()));
  // The literals break after each control code because a hex escape takes in every hex digit that
  // follows: \x06 and 3 in one literal would be the single escape \x063. The temporary stream
  // closes at the end of the statement, so the file is complete before ShowFile needs it.
  std::ofstream(dir + "/codes.ans", std::ios::binary)
      << "3=\x06" "3 D=\x06" "D F=\x06" "F 0=\x06" "0\r\n"
      << "L=\x06" "L O=\x06" "O U=\x06" "U\r\n"
      << "KF=\x0b" "F KA=\x0b" "A\r\n";

  // The path must be set before the conversion, and the conversion must run before the codes are
  // shown.
  Session.ExitPath = dir;
  ConvertExitInfo();
  ASSERT_EQ(Session.HostKind, BbsType::QBBS276);
  ShowFile("codes.ans", dir);
  EXPECT_EQ(harness.Rows(1, 3), (std::vector<std::string>{
                                    "3=Ann Caller D=555-0123 F=12-24-94 0=YES",
                                    "L=65535 O=100 U=-5",
                                    "KF=7 KA=0",
                                }));
  fs::remove_all(dir);
}
