/*
 * Exercises ConvertExitInfo on real files in a temporary directory. The first call recognises the
 * host's record by size and environment, rewrites it as a 2363-byte RA 2.00 record and keeps the
 * original as a backup; a second call, steered by Session.ExitInfoConverted and Session.HostKind,
 * turns it back. Fixtures build pairs of host record and expected RA 2.00 record, and the tests
 * compare whole files with them. Session, the environment and the file fault hook are shared by
 * the whole process, so each has to be reset between runs.
 */
#include "exitinfo/convert_exit_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "session/door_exit.h"
#include "session/door_session.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Host { RA110, QBBS275, QBBS276, QBBS280, SBBS117 };

// Writes the low byte first: the value 0x1A3C0123 with width 4 becomes 23 01 3C 1A. Width may be 4
// at most, the size of the value, and at() throws when an offset lies outside the record.
void Put(Bytes& bytes, std::size_t offset, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stores a length byte and then the characters, without touching the rest of the field. Behind a
// short text the host record therefore keeps its noise, while the expected record has zeros there,
// so a conversion that copied the whole field would be noticed.
void PutText(Bytes& bytes, std::size_t offset, const std::string& text) {
  bytes.at(offset) = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes.at(offset + 1 + i) = static_cast<std::uint8_t>(text[i]);
}

// Bit by bit, so that it shares nothing with the door's table-driven CRC.
std::uint32_t ReferenceCrc(const std::string& text) {
  // Starts from all ones and uses the reflected polynomial; the final inversion of the common
  // CRC-32 is left out, so the usual published check values do not apply.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return crc;
}

enum class Extend { Zero, Sign };

// A host record with every carried field set to a value of its own over a
// background of noise, and the RA 2.00 record the conversion must make of it,
// written down field by field from the documented offsets.
struct Fixture {
  // The noise starts 5B 68 75 and repeats only after 256 bytes. The expected record starts as
  // zeros, so a host byte that no call below carries over must not turn up in the RA 2.00 record.
  explicit Fixture(std::size_t size) : host(size), expected(2363, 0) {
    for (std::size_t i = 0; i < size; ++i) host[i] = static_cast<std::uint8_t>(i * 13 + 0x5B);
  }

  // An integer of from_width bytes with its top bit set, so that zero and
  // sign extension give different RA 2.00 values.
  void Int(std::size_t from, std::size_t from_width, std::size_t to, std::size_t to_width,
           Extend extend = Extend::Zero) {
    // The counter makes neighbouring fields differ, so two swapped fields do not pass as equal.
    ++next;
    // With the counter at 3 the value is 0x83 for one byte, 0x8303 for two and 0x83030303 for
    // four.
    std::uint32_t value = from_width == 1   ? 0x80u | (next & 0x7F)
                          : from_width == 2 ? 0x8000u | ((next * 0x0101u) & 0x7FFF)
                                            : 0x80000000u | ((next * 0x01010101u) & 0x7FFFFFFF);
    Put(host, from, from_width, value);
    std::uint32_t wide = value;
    // Fills the bits above the source width with ones, so 0x8303 becomes 0xFFFF8303. Four-byte
    // values are left out because they have nothing to extend and a shift by 32 would be
    // undefined.
    if (extend == Extend::Sign && from_width < 4) wide |= ~((1u << (8 * from_width)) - 1);
    Put(expected, to, to_width, wide);
  }
  void Same(std::size_t from, std::size_t to, std::size_t width) { Int(from, width, to, width); }

  // A text that fits both fields; every other one leaves room behind it.
  std::string Text(std::size_t from, std::size_t from_max, std::size_t to, std::size_t to_max) {
    ++next;
    // The shorter of the two fields sets the length, so nothing is cut on the way there or back.
    // An odd counter takes three characters off, for example 12 down to 9, unless the field has
    // three or fewer.
    std::size_t length = std::min(from_max, to_max);
    if (next % 2 == 1 && length > 3) length -= 3;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // The first two letters spell the counter in base 26 and the capitals vary with it too.
      // Counter 30 gives "ebE...": 30 % 26 is 4, 30 / 26 is 1, and (210 + 2) % 26 is 4.
      unsigned mark = i == 0 ? 'a' + next % 26 : i == 1 ? 'a' + next / 26 % 26 : 'A' + (next * 7 + i) % 26;
      text += static_cast<char>(mark);
    }
    PutText(host, from, text);
    PutText(expected, to, text);
    // Returned so that a caller can expect the same text in a second place.
    return text;
  }

  // Copies what the host record holds at the time of the call, usually noise. A later write into
  // that range of the host would not reach the expected record.
  void Block(std::size_t from, std::size_t to, std::size_t count) {
    std::copy_n(host.begin() + static_cast<std::ptrdiff_t>(from), count,
                expected.begin() + static_cast<std::ptrdiff_t>(to));
  }

  Bytes host, expected;
  // Shared by Int and Text, so adding or moving a call changes the values of the fields after it,
  // in both records alike.
  unsigned next = 0;
};

// Offsets are pairs of RA 1.10 place and RA 2.00 place. The first 241 bytes stay where they are;
// after that, fields move, change order and often grow wider.
Fixture RA110Fixture() {
  Fixture f(1493);
  f.Same(0, 0, 2);
  f.Block(2, 2, 168);
  f.Block(170, 170, 71);
  f.Text(241, 35, 241, 35);
  f.Text(277, 25, 277, 25);
  f.Text(929, 35, 507, 35);
  f.Text(965, 80, 543, 80);
  // The host holds this text readable, the RA 2.00 record only its CRC. The text cannot be
  // recovered from the CRC, so the way back depends on the backup.
  PutText(f.host, 303, "Sesame");
  Put(f.expected, 624, 4, ReferenceCrc("Sesame"));
  f.Text(319, 12, 628, 15);
  f.Text(332, 12, 644, 15);
  f.Text(345, 5, 660, 5);
  f.Text(351, 8, 666, 8);
  f.Same(360, 675, 1);
  f.Same(392, 676, 1);
  f.Block(361, 677, 4);
  f.Int(365, 2, 681, 4);
  f.Int(367, 2, 685, 4);
  f.Same(369, 689, 2);
  f.Same(373, 691, 2);
  // These two fields trade order: host 371 comes before 373, but lands behind it, at 693 against
  // 691.
  f.Int(371, 2, 693, 4);
  f.Int(375, 2, 697, 4);
  f.Int(377, 2, 701, 4);
  f.Int(379, 2, 705, 4);
  f.Int(381, 2, 709, 4);
  f.Int(383, 2, 713, 4);
  // The one signed field of this layout. The counter stands at 22 here, so the host word 0x9616
  // must arrive as 0xFFFF9616.
  f.Int(385, 2, 717, 4, Extend::Sign);
  f.Same(387, 721, 2);
  f.Same(389, 723, 2);
  f.Same(391, 725, 1);
  f.Int(393, 1, 726, 2);
  // Twenty-five single bytes become two-byte numbers: host 1055 goes to 728, and the last one,
  // 1079, goes to 776.
  for (std::size_t k = 0; k < 25; ++k) f.Int(1055 + k, 1, 728 + 2 * k, 2);
  f.Text(1046, 8, 1128, 8);
  f.Text(1080, 8, 1137, 8);
  f.Text(1089, 8, 1146, 8);
  f.Same(1098, 1155, 1);
  f.Same(1101, 1156, 1);
  f.Same(1102, 1157, 1);
  f.Text(1103, 35, 1158, 35);
  f.Int(1099, 1, 1194, 2);
  f.Int(1100, 1, 1196, 2);
  f.Block(399, 1257, 19);
  f.Same(418, 1276, 1);
  f.Same(419, 1277, 1);
  f.Text(420, 5, 1278, 5);
  f.Text(426, 8, 1284, 8);
  f.Same(435, 1293, 2);
  f.Block(437, 1295, 4);
  f.Same(445, 1299, 2);
  f.Same(447, 1301, 2);
  f.Same(449, 1303, 2);
  f.Same(451, 1305, 2);
  f.Text(453, 5, 1307, 5);
  PutText(f.host, 459, "OpenUp");
  Put(f.expected, 1313, 4, ReferenceCrc("OpenUp"));
  f.Same(475, 1317, 1);
  f.Same(476, 1318, 2);
  // Each entry takes nine bytes, a length byte and eight characters. The last one starts at host
  // 919 and ends just before the byte at 928 carried next.
  for (std::size_t k = 0; k < 50; ++k) f.Text(478 + 9 * k, 8, 1320 + 9 * k, 8);
  f.Same(928, 1770, 1);
  f.Same(1182, 1971, 1);
  f.Same(1183, 1972, 1);
  f.Same(1184, 1973, 1);
  for (std::size_t k = 0; k < 5; ++k) f.Text(1185 + 41 * k, 40, 1974 + 41 * k, 40);
  // The last carried bytes are 1390 to 1392. The hundred bytes of noise behind them have no place
  // in the RA 2.00 record, yet must be there again after the way back.
  f.Block(1390, 2179, 3);
  return f;
}

// The QuickBBS layouts and SuperBBS share most places.
Fixture QuickFixture(Host host) {
  bool super = host == Host::SBBS117;
  bool later = host == Host::QBBS276 || host == Host::QBBS280;
  // QBBS 2.75 and SuperBBS share the size of 644 bytes, which is why the environment has to tell
  // them apart.
  Fixture f(host == Host::QBBS276 ? 702 : host == Host::QBBS280 ? 903 : 644);
  f.Same(0, 0, 2);
  // For SuperBBS this range is not carried, so the RA 2.00 record must have zeros there.
  if (!super) f.Block(170, 170, 71);
  // One host text fills two RA 2.00 fields: Text expects it at 241, and the returned copy is
  // expected at 507 as well.
  PutText(f.expected, 507, f.Text(241, 35, 241, 35));
  f.Text(277, 25, 277, 25);
  // These two layouts hold a readable text that has to be hashed. QBBS 2.80 already has a
  // four-byte number, taken over unchanged below, and SuperBBS leaves the RA 2.00 field zero.
  if (host == Host::QBBS275 || host == Host::QBBS276) {
    PutText(f.host, 303, "Quick!7");
    Put(f.expected, 624, 4, ReferenceCrc("Quick!7"));
  }
  if (host == Host::QBBS280) f.Same(305, 624, 4);
  f.Text(319, 12, 628, 15);
  f.Text(332, 12, 644, 15);
  f.Text(345, 5, 660, 5);
  f.Text(351, 8, 666, 8);
  // A fixed value replaces the noise here, because the expected byte at 1202 is a constant too: 2
  // for the QuickBBS layouts and 0 for SuperBBS.
  f.host[360] = 0x45;
  f.expected[675] = 0x45;
  f.expected[1202] = super ? 0 : 2;
  f.Block(361, 677, 4);
  // The same two words are signed in SuperBBS and unsigned in the QuickBBS layouts, so 0x8303
  // would widen to 0xFFFF8303 or to 0x00008303.
  Extend credit = super ? Extend::Sign : Extend::Zero;
  f.Int(365, 2, 681, 4, credit);
  f.Int(367, 2, 685, 4, credit);
  if (!super) f.Same(369, 689, 2);
  f.Same(373, 691, 2);
  f.Int(371, 2, 693, 4);
  f.Int(375, 2, 697, 4);
  f.Int(377, 2, 701, 4);
  f.Int(379, 2, 705, 4);
  f.Int(381, 2, 709, 4);
  f.Int(383, 2, 713, 4);
  // Only QBBS 2.75 widens this word without a sign; the other three layouts here extend it.
  f.Int(385, 2, 717, 4, host == Host::QBBS275 ? Extend::Zero : Extend::Sign);
  f.Same(387, 721, 2);
  f.Same(389, 723, 2);
  if (host == Host::QBBS275) {
    // The high word 0x1A3C is a packed date: 13 * 512 + 1 * 32 + 28 means year 1980 + 13, month 1,
    // day 28. The low word 0x0123 does not show in the text.
    Put(f.host, 395, 4, 0x1A3C0123);
    PutText(f.expected, 1137, "01-28-93");
  }
  f.Same(418, 1276, 1);
  f.Same(419, 1277, 1);
  f.Text(420, 5, 1278, 5);
  f.Text(426, 8, 1284, 8);
  f.Same(435, 1293, 2);
  f.Block(437, 1295, 4);
  f.Same(445, 1299, 2);
  f.Same(447, 1301, 2);
  f.Same(449, 1303, 2);
  f.Same(451, 1305, 2);
  f.Same(453, 1317, 1);
  f.Same(454, 1770, 1);
  // These layouts have 20 entries where the RA 2.00 record has room for 50, so the other 30 stay
  // zero.
  for (std::size_t k = 0; k < 20; ++k) f.Text(455 + 9 * k, 8, 1320 + 9 * k, 8);
  if (later) {
    f.Same(650, 1971, 1);
    // The text is held to 48 characters by the host field, although the RA 2.00 field takes 80.
    f.Text(651, 48, 2182, 80);
    f.host[700] = 0x99;  // ExternalLogoff, 0 after the door
  }
  return f;
}

Fixture FixtureOf(Host host) { return host == Host::RA110 ? RA110Fixture() : QuickFixture(host); }

struct HostCase {
  Host host;
  const char* label;
  const char* environment;  // set to "1" for the run
  const char* backup;
  BbsType kind;
};
// Tests pick rows by number, 0 for RA 1.10 up to 4 for SuperBBS, so the order has to stay. Rows
// without an environment variable are recognised by their size alone.
const HostCase kHosts[] = {
    {Host::RA110, "RA 1.10", nullptr, "EXITINFO.110", BbsType::RA110},
    {Host::QBBS275, "QBBS 2.75", "QUICK", "EXITINFO.275", BbsType::QBBS275},
    {Host::QBBS276, "QBBS 2.76", nullptr, "EXITINFO.276", BbsType::QBBS276},
    {Host::QBBS280, "QBBS 2.80", nullptr, "EXITINFO.280", BbsType::QBBS280},
    {Host::SBBS117, "SuperBBS 1.17", "SBBS", "EXITINFO.117", BbsType::SBBS117},
};

// How one call of ConvertExitInfo ended.
struct Outcome {
  int exit_code = -1;   // EndDoor's code, -1 when none
  int run_error = 0;    // RunError's number, 0 when none
  // Compares both numbers, so an expected exit code also demands that no run-time error came
  // instead.
  bool operator==(const Outcome&) const = default;
};
constexpr Outcome kReturned{};
constexpr Outcome kExit5{5, 0};

class ConvertExitInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxiXXXXXX";
    // mkdtemp writes the final name into the array itself, so the pattern cannot be a string
    // literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Session outlives a test, so a flag left from the test before would make the first call
    // convert back instead of forth.
    Session = DoorSession{};
    Session.ExitPath = dir_ + "/";
    Session.HomeDir = dir_ + "/";
    Session.NodeText = "01";
    Session.DebugOn = true;
    // A variable set in the developer's shell would change how a 644-byte record is recognised.
    unsetenv("QUICK");
    unsetenv("SBBS");
  }
  void TearDown() override {
    // The fault hook is global as well and would strike the next test if it stayed.
    SetFileFault({});
    unsetenv("QUICK");
    unsetenv("SBBS");
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty, so a missing record shows up as a mismatch with
  // the expected bytes.
  Bytes Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(Path(name)); }
  // The messages of the debug log, without marker and time stamp.
  std::vector<std::string> Log() const {
    std::ifstream in(Path("DEBUG01.MXD"), std::ios::binary);
    std::vector<std::string> messages;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_EQ(line.substr(0, 3), " * ");
      // Marker and time stamp take 27 characters, three of them the " * " checked above. A line no
      // longer than that counts as an empty message.
      messages.push_back(line.size() > 27 ? line.substr(27) : "");
    }
    return messages;
  }
  bool Logged(const std::string& message) const {
    std::vector<std::string> log = Log();
    return std::find(log.begin(), log.end(), message) != log.end();
  }
  // Removes the debug log too, so that Log() afterwards shows the next run only.
  void ClearDirectory() const {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
  }
  // ConvertExitInfo ends early by throwing: DoorEnding carries an exit code, RunTimeFailure an
  // error number. Both become an Outcome that a test can compare; other exceptions pass through to
  // the test framework.
  static Outcome Run() {
    try {
      ConvertExitInfo();
    } catch (const DoorEnding& ending) {
      return {ending.code, 0};
    } catch (const RunTimeFailure& failure) {
      return {-1, failure.number};
    }
    return kReturned;
  }
  // Puts the host's record in place and converts it at start.
  void StartWith(const HostCase& c, const Bytes& host) {
    Write("EXITINFO.BBS", host);
    // The variable stays set after the call, so a test that goes through several hosts has to
    // unset it itself.
    if (c.environment != nullptr) setenv(c.environment, "1", 1);
    ASSERT_EQ(Run(), kReturned) << c.label;
  }
  void FailOn(const std::string& name, FileOp op, int error) {
    std::string path = Path(name);
    // The hook outlives this function, so it captures copies. Returning 0 lets the operation go
    // ahead; it fails only when both the path and the kind of operation match, each time, until
    // the hook is replaced.
    SetFileFault([path, op, error](std::string_view at, FileOp happening) {
      return at == path && happening == op ? error : 0;
    });
  }

  std::string dir_;
};

}  // namespace

TEST_F(ConvertExitInfoTest, EachForeignLayoutBecomesItsRA200RecordAndComesBackUnchanged) {
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.label);
    ClearDirectory();
    Session = DoorSession{};
    Session.ExitPath = dir_ + "/";
    Fixture f = FixtureOf(c.host);
    StartWith(c, f.host);
    EXPECT_EQ(Read("EXITINFO.BBS"), f.expected);
    EXPECT_EQ(Read(c.backup), f.host);
    EXPECT_EQ(Session.HostKind, c.kind);
    EXPECT_TRUE(Session.ExitInfoConverted);

    // The flag left by the first call makes this second call the way back.
    ASSERT_EQ(Run(), kReturned);
    Bytes back = f.host;
    // Byte 700 was 0x99 in the fixture, so its change to 0 is visible; every other byte must come
    // back as it was.
    if (c.host == Host::QBBS276 || c.host == Host::QBBS280) back[700] = 0;
    EXPECT_EQ(Read("EXITINFO.BBS"), back);
    EXPECT_FALSE(Exists(c.backup));
    EXPECT_FALSE(Exists("EXITINFO.TMP"));
    EXPECT_FALSE(Session.ExitInfoConverted);
    EXPECT_EQ(Session.HostKind, c.kind);
    // If QUICK stayed set after the QBBS 2.75 round, the SuperBBS record of the same size would be
    // taken for QBBS 2.75.
    unsetenv("QUICK");
    unsetenv("SBBS");
  }
}

TEST_F(ConvertExitInfoTest, QBBS275BirthYearsOutsideTwoDigitsComeBackUnchanged) {
  for (int year : {1965, 2005}) {
    Fixture f = QuickFixture(Host::QBBS275);
    // For 1965 the sum is -7442, which wraps to 0xE2EE; for 2005 it is 0x32EE. The RA 2.00 text
    // has only two digits for the year, so a date packed again from it could not be relied on to
    // give these words back.
    auto date = static_cast<std::uint16_t>((year - 1980) * 512 + 7 * 32 + 14);
    // The low word is not zero, so dropping it on the way back would be noticed too.
    Put(f.host, 395, 4, static_cast<std::uint32_t>(date) << 16 | 0x6B5A);
    StartWith(kHosts[1], f.host);
    ASSERT_EQ(Run(), kReturned);
    EXPECT_EQ(Read("EXITINFO.BBS"), f.host) << year;
  }
}

TEST_F(ConvertExitInfoTest, AChangedBirthDateGoesBackPacked) {
  Fixture f = QuickFixture(Host::QBBS275);
  StartWith(kHosts[1], f.host);
  Bytes ra200 = Read("EXITINFO.BBS");
  PutText(ra200, 1137, "12-31-99");
  Write("EXITINFO.BBS", ra200);
  ASSERT_EQ(Run(), kReturned);
  Bytes expected = f.host;
  // Year 1999 packs as 19 * 512 + 12 * 32 + 31 = 0x279F. The low word, 0x0123 before, must now be
  // 0, since a changed text replaces the whole packed value.
  Put(expected, 395, 4, static_cast<std::uint32_t>(19 * 512 + 12 * 32 + 31) << 16);
  EXPECT_EQ(Read("EXITINFO.BBS"), expected);
}

TEST_F(ConvertExitInfoTest, LogOfAConversionBothWays) {
  Fixture f = QuickFixture(Host::QBBS276);
  StartWith(kHosts[2], f.host);
  ASSERT_EQ(Run(), kReturned);
  const std::string d = dir_ + "/";
  // The first twelve messages come from the call at start, the other twelve from the call at exit.
  // Spelling and letter case are compared exactly, so a tidied message fails here.
  const std::vector<std::string> expected = {
      "ExitInfo.BBS Conversion Routines",
      "Converting : " + d + "ExitInfo.BBS",
      "QBBS V2.76 Exitinfo.bbs found - Converting to RA 2.00",
      "Opening QBBS 2.76 ExitInfo.Bbs",
      "Reading...",
      "Creating " + d + "EXITINFO.276 (BackUp)",
      "Deleting " + d + "EXITINFO.BBS",
      "Transfering QBBS 2.76 Data to RA 2.00 Format",
      "Creating " + d + "EXITINFO.BBS",
      "Finished",
      "QBBS276 := True;",
      "RA200 is NOT true... hmmm",
      "ExitInfo.BBS Conversion Routines",
      "Opening QBBS 2.76 ExitInfo.276",
      "Reading...",
      "Opening " + d + "EXITINFO.BBS",
      "Reading",
      "Deleting " + d + "EXITINFO.BBS",
      "Transfering RA 2.00 Data back to QBBS 2.76 Format",
      "Creating " + d + "EXITINFO.BBS",
      "Writing",
      "Deleting " + d + "Exitinfo.276",
      "Finished",
      "RA200 is NOT true... hmmm",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(ConvertExitInfoTest, DetectionBySizeAndEnvironment) {
  struct Case {
    std::size_t size;
    bool quick, sbbs;
    BbsType kind;
    const char* backup;  // nullptr: the file is left as it was
    const char* found;   // nullptr: nothing logged about the layout
  };
  // A size of 2363 decides without looking at the environment. At 644 QUICK goes before SBBS, and
  // with neither set the record stays unknown. Sizes such as 1000, or 2362, one byte short of RA
  // 2.00, are unknown whatever the variables say.
  const Case cases[] = {
      {2363, true, true, BbsType::RA200, nullptr, "RA V2.00 Exitinfo.bbs - No Change Required"},
      {644, true, true, BbsType::QBBS275, "EXITINFO.275", "QBBS V2.75 Exitinfo.bbs found - Converting to RA 2.00"},
      {644, false, true, BbsType::SBBS117, "EXITINFO.117",
       "SuperBBS V1.17 Exitinfo.bbs found - Converting to RA 2.00"},
      {644, false, false, BbsType::BbsTypeNone, nullptr, nullptr},
      {1000, true, true, BbsType::BbsTypeNone, nullptr, nullptr},
      {2362, false, false, BbsType::BbsTypeNone, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ClearDirectory();
    Session.HostKind = BbsType::BbsTypeNone;
    // The case before may have left the flag set, and the call would then convert back instead of
    // detecting the layout.
    Session.ExitInfoConverted = false;
    c.quick ? setenv("QUICK", "x", 1) : unsetenv("QUICK");
    c.sbbs ? setenv("SBBS", "x", 1) : unsetenv("SBBS");
    Bytes file(c.size, 0x21);
    Write("EXITINFO.BBS", file);
    ASSERT_EQ(Run(), kReturned);
    EXPECT_EQ(Session.HostKind, c.kind);
    EXPECT_EQ(Session.ExitInfoConverted, c.backup != nullptr);
    std::size_t entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    if (c.backup != nullptr) {
      EXPECT_EQ(Read(c.backup), file);
      EXPECT_EQ(Read("EXITINFO.BBS").size(), 2363u);
      // The three files are the converted record, its backup and the log, so no temporary file may
      // be left over.
      EXPECT_EQ(entries, 3u);
    } else {
      EXPECT_EQ(Read("EXITINFO.BBS"), file);
      EXPECT_EQ(entries, 2u) << "only EXITINFO.BBS and the log";
    }
    std::vector<std::string> log = Log();
    // Even an unknown record logs the heading, the Converting line and the closing RA200 line,
    // which puts the layout message, if there is one, at index 2.
    ASSERT_GE(log.size(), 3u);
    if (c.found != nullptr)
      EXPECT_EQ(log[2], c.found);
    else
      EXPECT_EQ(log.size(), 3u) << "nothing between Converting and RA200";
    EXPECT_EQ(log.back(), c.kind == BbsType::RA200 ? "RA200 is true" : "RA200 is NOT true... hmmm");
    if (c.kind == BbsType::RA200) EXPECT_EQ(log[3], "Setting RA200 to TRUE");
    fs::remove(Path("DEBUG01.MXD"));
  }
  // An empty value counts as not set.
  ClearDirectory();
  setenv("QUICK", "", 1);
  setenv("SBBS", "x", 1);
  Write("EXITINFO.BBS", Bytes(644, 1));
  ASSERT_EQ(Run(), kReturned);
  EXPECT_EQ(Session.HostKind, BbsType::SBBS117);
}

TEST_F(ConvertExitInfoTest, ExitPathIsGivenItsSeparatorOnce) {
  Write("EXITINFO.BBS", Bytes(2363, 0));
  struct Case {
    std::string path, after;
  };
  // A backslash counts as a separator too: it is kept, no slash is added behind it, and the record
  // is still found.
  const Case cases[] = {{dir_, dir_ + "/"}, {dir_ + "/", dir_ + "/"}, {dir_ + "\\", dir_ + "\\"}};
  for (const Case& c : cases) {
    Session.ExitPath = c.path;
    ASSERT_EQ(Run(), kReturned) << c.path;
    EXPECT_EQ(Session.ExitPath, c.after);
    EXPECT_EQ(Session.HostKind, BbsType::RA200);
  }
  // Empty stays empty: the files are those of the current directory.
  std::string before = CurrentDirectory().value();
  ASSERT_EQ(ChangeDirectory(dir_), 0);
  Session.ExitPath = "";
  Session.HostKind = BbsType::BbsTypeNone;
  // The working directory belongs to the whole process, so the outcome is only stored here and
  // checked after the old directory is back.
  Outcome outcome = Run();
  ASSERT_EQ(ChangeDirectory(before), 0);
  EXPECT_EQ(outcome, kReturned);
  EXPECT_EQ(Session.ExitPath, "");
  EXPECT_EQ(Session.HostKind, BbsType::RA200);
}

TEST_F(ConvertExitInfoTest, AMissingFileEndsTheDoorWithCode5) {
  EXPECT_EQ(Run(), kExit5);
  EXPECT_TRUE(Logged(dir_ + "/ExitInfo.BBS Not Found!"));
  EXPECT_EQ(Session.HostKind, BbsType::BbsTypeNone);
  EXPECT_FALSE(Session.ExitInfoConverted);
}

TEST_F(ConvertExitInfoTest, NamesOfAnyCaseAreFound) {
  Fixture f = QuickFixture(Host::QBBS280);
  // The lower-case file has to be found and then written under the same name, so no second
  // EXITINFO.BBS in capitals may appear. The check means something only where file names are
  // case-sensitive.
  Write("exitinfo.bbs", f.host);
  ASSERT_EQ(Run(), kReturned);
  EXPECT_EQ(Read("exitinfo.bbs"), f.expected);
  ASSERT_EQ(Run(), kReturned);
  Bytes back = f.host;
  back[700] = 0;
  EXPECT_EQ(Read("exitinfo.bbs"), back);
  EXPECT_FALSE(Exists("EXITINFO.BBS"));
}

// A failure at start leaves the host's EXITINFO.BBS whole and the flags as
// they were, so nothing is converted back at exit.
TEST_F(ConvertExitInfoTest, FailuresAtStart) {
  struct Case {
    Host host;
    const char* file;
    FileOp op;
    int error;
    Outcome outcome;
    const char* message;  // after "Error <n>", the directory given as %
  };
  // Only layouts recognised by size are used, so no variable has to be set. The messages give the
  // temporary files the names they stand for: EXITINFO.$$$ is reported as the backup, EXITINFO.TMP
  // as EXITINFO.BBS. Failures to open, and the failed first read, end the door with code 5 and a
  // message; failed writes, syncs and renames surface as run-time errors.
  const Case cases[] = {
      {Host::QBBS276, "EXITINFO.BBS", FileOp::Open, 5, kExit5, " Trying To Open %EXITINFO.BBS"},
      {Host::QBBS276, "EXITINFO.BBS", FileOp::Read, 100, kExit5, " Trying To Read %EXITINFO.BBS"},
      {Host::RA110, "EXITINFO.$$$", FileOp::Open, 5, kExit5, " Trying To Create %EXITINFO.110  (Temp File)"},
      {Host::QBBS280, "EXITINFO.$$$", FileOp::Open, 5, kExit5, " Trying To Open %EXITINFO.280  (Temp File)"},
      {Host::QBBS276, "EXITINFO.$$$", FileOp::Write, 101, {-1, 101}, nullptr},
      {Host::QBBS276, "EXITINFO.$$$", FileOp::Sync, 101, {-1, 101}, nullptr},
      {Host::QBBS276, "EXITINFO.276", FileOp::Rename, 5, {-1, 5}, nullptr},
      {Host::RA110, "EXITINFO.TMP", FileOp::Open, 5, kExit5, " Trying To Create %EXITINFO.BBS  (RA 2.00)"},
      {Host::QBBS276, "EXITINFO.TMP", FileOp::Open, 2, kExit5, " Trying To Open %EXITINFO.BBS  (RA 2.00)"},
      {Host::QBBS276, "EXITINFO.TMP", FileOp::Write, 101, {-1, 101}, nullptr},
      {Host::QBBS276, "EXITINFO.BBS", FileOp::Rename, 5, {-1, 5}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.op)));
    ClearDirectory();
    Session.HostKind = BbsType::BbsTypeNone;
    Fixture f = FixtureOf(c.host);
    Write("EXITINFO.BBS", f.host);
    FailOn(c.file, c.op, c.error);
    EXPECT_EQ(Run(), c.outcome);
    SetFileFault({});
    EXPECT_EQ(Read("EXITINFO.BBS"), f.host);
    EXPECT_FALSE(Exists("EXITINFO.TMP"));
    // Nothing of the conversion is left: no backup, whole or partial.
    for (const char* backup : {"EXITINFO.110", "EXITINFO.275", "EXITINFO.276", "EXITINFO.280", "EXITINFO.$$$"})
      EXPECT_FALSE(Exists(backup)) << backup;
    EXPECT_EQ(Session.HostKind, BbsType::BbsTypeNone);
    EXPECT_FALSE(Session.ExitInfoConverted);
    if (c.message != nullptr) {
      std::string message = std::string("Error ") + std::to_string(c.error) + c.message;
      message.replace(message.find('%'), 1, dir_ + "/");
      // The error has to be the last message: the closing RA200 line of a normal run must not
      // follow it.
      EXPECT_EQ(Log().back(), message);
    }
  }
}

// A failure at exit leaves the RA 2.00 EXITINFO.BBS and the backup in place.
TEST_F(ConvertExitInfoTest, FailuresAtExit) {
  struct Case {
    const char* file;
    FileOp op;
    int error;
    Outcome outcome;
    const char* message;
  };
  // A failed read of the backup ends the door with code 5, but a failed read of the RA 2.00 record
  // is a run-time error with its own number.
  const Case cases[] = {
      {"EXITINFO.276", FileOp::Open, 5, kExit5, " Trying To Open %ExitInfo.276"},
      {"EXITINFO.276", FileOp::Read, 100, kExit5, " Trying To Read %ExitInfo.276"},
      {"EXITINFO.BBS", FileOp::Open, 5, kExit5, " Trying To Open %EXITINFO.BBS  (RA 2.00)"},
      {"EXITINFO.BBS", FileOp::Read, 100, {-1, 100}, nullptr},
      {"EXITINFO.TMP", FileOp::Open, 5, kExit5, " Trying To Open %EXITINFO.BBS  (QBBS 2.76)"},
      {"EXITINFO.TMP", FileOp::Write, 101, {-1, 101}, nullptr},
      {"EXITINFO.TMP", FileOp::Sync, 101, {-1, 101}, nullptr},
      {"EXITINFO.BBS", FileOp::Rename, 5, {-1, 5}, nullptr},
  };
  Fixture f = QuickFixture(Host::QBBS276);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.op)));
    ClearDirectory();
    // The failed exit of the case before may leave the flag set; without this, StartWith would
    // convert back instead of forth.
    Session.ExitInfoConverted = false;
    StartWith(kHosts[2], f.host);
    // The fault is armed only after the start has succeeded, because the start uses the same file
    // names.
    FailOn(c.file, c.op, c.error);
    EXPECT_EQ(Run(), c.outcome);
    SetFileFault({});
    EXPECT_EQ(Read("EXITINFO.BBS"), f.expected);
    EXPECT_EQ(Read("EXITINFO.276"), f.host);
    EXPECT_FALSE(Exists("EXITINFO.TMP"));
    if (c.message != nullptr) {
      std::string message = std::string("Error ") + std::to_string(c.error) + c.message;
      message.replace(message.find('%'), 1, dir_ + "/");
      EXPECT_EQ(Log().back(), message);
    }
  }
}

TEST_F(ConvertExitInfoTest, ABackupOneByteShortEndsTheDoorWithCode5) {
  Fixture f = QuickFixture(Host::QBBS276);
  StartWith(kHosts[2], f.host);
  // Leaves 701 of 702 bytes. A short file is reported with error 100, like a failing read, and is
  // found before the RA 2.00 record is replaced.
  Write("EXITINFO.276", Bytes(f.host.begin(), f.host.end() - 1));
  EXPECT_EQ(Run(), kExit5);
  EXPECT_EQ(Log().back(), "Error 100 Trying To Read " + dir_ + "/ExitInfo.276");
  EXPECT_EQ(Read("EXITINFO.BBS"), f.expected);
  EXPECT_TRUE(Exists("EXITINFO.276"));
}

TEST_F(ConvertExitInfoTest, AnRA200RecordShorterThanItsLayoutIsARunTimeError) {
  Fixture f = QuickFixture(Host::QBBS276);
  StartWith(kHosts[2], f.host);
  Write("EXITINFO.BBS", Bytes(f.expected.begin(), f.expected.end() - 1));
  // 2362 of 2363 bytes also give error 100, here as a run-time error and not as exit code 5. The
  // backup survives, so the host's data is still there.
  EXPECT_EQ(Run(), (Outcome{-1, 100}));
  EXPECT_EQ(Read("EXITINFO.276"), f.host);
}

TEST_F(ConvertExitInfoTest, OnlyTheLayoutThisRunConvertedGoesBack) {
  // The stale backup has exactly the size of an RA 1.10 record, so its size cannot give it away;
  // what counts is the layout that the start recorded.
  const Bytes stale(1493, 0x3C);
  Write("EXITINFO.110", stale);
  Fixture f = QuickFixture(Host::QBBS276);
  StartWith(kHosts[2], f.host);
  ASSERT_EQ(Run(), kReturned);
  Bytes back = f.host;
  back[700] = 0;
  EXPECT_EQ(Read("EXITINFO.BBS"), back);
  EXPECT_EQ(Read("EXITINFO.110"), stale);
  EXPECT_FALSE(Exists("EXITINFO.276"));
  EXPECT_TRUE(Logged("Leaving " + dir_ + "/Exitinfo.110 alone: not converted by this run"));
}

TEST_F(ConvertExitInfoTest, ARunThatConvertedNothingLeavesStaleBackupsAlone) {
  const Bytes ra200(2363, 0x11), stale(644, 0x22);
  Write("EXITINFO.BBS", ra200);
  Write("EXITINFO.275", stale);
  ASSERT_EQ(Run(), kReturned);
  EXPECT_FALSE(Session.ExitInfoConverted);
  Session.ExitInfoConverted = true;  // as if set from outside
  // The flag asks for the way back, but the recorded layout is RA 2.00, so there is nothing to
  // convert: the files stay and the flag is cleared.
  ASSERT_EQ(Run(), kReturned);
  EXPECT_FALSE(Session.ExitInfoConverted);
  EXPECT_EQ(Read("EXITINFO.BBS"), ra200);
  EXPECT_EQ(Read("EXITINFO.275"), stale);
}

TEST_F(ConvertExitInfoTest, WithoutItsBackupTheRA200RecordStays) {
  Fixture f = QuickFixture(Host::SBBS117);
  StartWith(kHosts[4], f.host);
  fs::remove(Path("EXITINFO.117"));
  // A missing backup is no error, unlike one that cannot be opened or read: the call returns
  // normally, clears the flag and leaves the RA 2.00 record for the host.
  ASSERT_EQ(Run(), kReturned);
  EXPECT_EQ(Read("EXITINFO.BBS"), f.expected);
  EXPECT_FALSE(Session.ExitInfoConverted);
}

TEST_F(ConvertExitInfoTest, WithDebuggingOffNothingIsLogged) {
  Session.DebugOn = false;
  Fixture f = FixtureOf(Host::RA110);
  StartWith(kHosts[0], f.host);
  ASSERT_EQ(Run(), kReturned);
  // RA 1.10 has no byte that the door clears, so the record must come back identical, with the log
  // switched off in both directions.
  EXPECT_EQ(Read("EXITINFO.BBS"), f.host);
  EXPECT_FALSE(Exists("DEBUG01.MXD"));
}
