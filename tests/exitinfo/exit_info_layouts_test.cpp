/*
 * Checks the field table that places the values of five foreign EXITINFO.BBS layouts in the RA
 * 2.00 record, together with the conversions in both directions. The first tests look only at
 * sizes and byte ranges, so that a misplaced or overlapping row shows up without any data. The
 * later ones build records in memory, run ToRA200 and, for the way back, call BackFromRA200 on a
 * record that may already hold host bytes, because some of those are kept rather than recomputed.
 * Offsets are mostly written out as numbers instead of being looked up, so a wrong offset in the
 * table cannot confirm itself.
 */
#include "exitinfo/exit_info_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exitinfo/convert_exit_info.h"
#include "session/crc32.h"

using namespace vantrell;

namespace {

using L = ExitInfoLayout;

// The layouts that need converting, which is every one but RA 2.00 itself.
constexpr L kForeign[] = {L::RA110, L::QBBS275, L::QBBS276, L::QBBS280, L::SBBS117};

// Byte ranges [first, last] of a layout that the conversions name although
// they are not RA 2.00 fields, and those they never touch.
struct Span {
  std::size_t first, last;
};
struct LayoutBytes {
  L layout;
  std::vector<Span> outside_table;
  std::vector<Span> unused;
};

// These spans and the table's rows must together fill each record, so the last span of a layout
// ends at its size minus one, such as 701 for the 702 bytes of QBBS 2.76. A row added to the table
// for one of these bytes has to be taken out here, or the byte counts twice.
const LayoutBytes kLayoutBytes[] = {
    {L::RA110, {}, {{394, 398}, {441, 444}, {1139, 1181}, {1393, 1492}}},
    {L::QBBS275, {}, {{2, 169}, {391, 394}, {399, 417}, {441, 444}, {635, 643}}},
    {L::QBBS276, {{700, 700}}, {{2, 169}, {391, 417}, {441, 444}, {635, 649}, {701, 701}}},
    {L::QBBS280,
     {{700, 700}},
     {{2, 169}, {303, 304}, {309, 318}, {391, 417}, {441, 444}, {635, 649}, {701, 902}}},
    {L::SBBS117, {}, {{2, 240}, {303, 318}, {369, 370}, {391, 417}, {441, 444}, {635, 643}}},
};

}  // namespace

// QBBS 2.75 and SuperBBS 1.17 have the same size, 644 bytes, so size alone cannot tell those two
// apart.
TEST(ExitInfoLayouts, SizesAndNamesOfTheSixLayouts) {
  struct Case {
    L layout;
    std::size_t size;
    BbsType kind;
    const char* label;
    const char* backup;
  };
  const Case cases[] = {
      {L::RA200, 2363, BbsType::RA200, "RA 2.00", ""},
      {L::RA110, 1493, BbsType::RA110, "RA 1.10", "EXITINFO.110"},
      {L::QBBS275, 644, BbsType::QBBS275, "QBBS 2.75", "EXITINFO.275"},
      {L::QBBS276, 702, BbsType::QBBS276, "QBBS 2.76", "EXITINFO.276"},
      {L::QBBS280, 903, BbsType::QBBS280, "QBBS 2.80", "EXITINFO.280"},
      {L::SBBS117, 644, BbsType::SBBS117, "SuperBBS 1.17", "EXITINFO.117"},
  };
  for (const Case& c : cases) {
    const LayoutInfo& info = InfoOf(c.layout);
    EXPECT_EQ(info.size, c.size) << c.label;
    EXPECT_EQ(ExitInfoRecord(c.layout).Size(), c.size) << c.label;
    EXPECT_EQ(info.host_kind, c.kind) << c.label;
    EXPECT_EQ(info.label, c.label);
    EXPECT_EQ(info.backup_name, c.backup) << c.label;
  }
}

// Every byte of a foreign record is either a carried field's, one of the few
// others the conversions name, or one of the documented unused bytes; only
// the one name of the QuickBBS-style layouts (FullName and Handle) and the
// Attributes1 byte (Attributes1 and Sex) are shared.
TEST(ExitInfoLayouts, TheTablePlacesEveryByteOfEachForeignRecordOnce) {
  for (const LayoutBytes& layout : kLayoutBytes) {
    std::size_t size = InfoOf(layout.layout).size;
    std::vector<int> uses(size, 0);
    // The assertion leaves only this lambda: a range that runs past the record is reported and not
    // counted, which keeps the writes inside the vector, and the test goes on with the next range.
    auto mark = [&](std::size_t first, std::size_t last, const std::string& what) {
      ASSERT_LT(last, size) << what << " in " << InfoOf(layout.layout).label;
      for (std::size_t i = first; i <= last; ++i) ++uses[i];
    };
    for (const FieldRow& row : kFieldTable) {
      ByteRange range = ForeignRange(row, layout.layout);
      // Length 0 means the layout has no such field. It must be skipped, since the inclusive last
      // byte would otherwise come out one below the offset.
      if (range.length != 0) mark(range.offset, range.offset + range.length - 1, std::string(row.name));
    }
    for (Span span : layout.outside_table) mark(span.first, span.last, "outside the table");
    for (Span span : layout.unused) mark(span.first, span.last, "unused");
    bool one_name = layout.layout != L::RA110;
    for (std::size_t i = 0; i < size; ++i) {
      // Bytes 241 to 276 are the shared name: one length byte and 35 characters. RA 1.10 has a
      // separate Handle and takes nothing from Attributes1 for Sex, so there each byte counts
      // once.
      int expected = one_name && ((i >= 241 && i <= 276) || i == 360) ? 2 : 1;
      EXPECT_EQ(uses[i], expected) << "byte " << i << " of " << InfoOf(layout.layout).label;
    }
  }
}

// Gaps are allowed here, unlike in the foreign records. Counting before comparing makes the second
// row to claim a byte the one that is named in the failure.
TEST(ExitInfoLayouts, RA200FieldsLieInsideTheRecordWithoutOverlap) {
  std::vector<int> uses(kExitInfoRA200Size, 0);
  for (const FieldRow& row : kFieldTable) {
    ByteRange range = Ra200Range(row);
    ASSERT_LE(range.offset + range.length, kExitInfoRA200Size) << row.name;
    for (std::size_t i = 0; i < range.length; ++i) EXPECT_EQ(++uses[range.offset + i], 1) << row.name;
  }
}

// A field read on its own but never converted lies inside a block that is
// carried whole, or on bytes no converted row holds.
TEST(ExitInfoLayouts, UnconvertedFieldsLieInABlockOrOnBytesOfTheirOwn) {
  for (const FieldRow& part : kUnconvertedFields) {
    ByteRange range = Ra200Range(part);
    ASSERT_LE(range.offset + range.length, kExitInfoRA200Size) << part.name;
    // Comparing addresses shows that the lookup by name finds this very row, not another one with
    // the same name.
    EXPECT_EQ(&Ra200Field(part.name), &part);
    for (const FieldRow& row : kFieldTable) {
      ByteRange other = Ra200Range(row);
      // Both ranges are half open, so neighbours do not overlap: for 10 to 14 and 14 to 18, the
      // test 14 < 14 is false.
      bool overlaps = range.offset < other.offset + other.length && other.offset < range.offset + range.length;
      bool inside = range.offset >= other.offset && range.offset + range.length <= other.offset + other.length;
      if (overlaps) EXPECT_TRUE(inside && row.kind == FieldKind::Block) << part.name << " on " << row.name;
    }
  }
}

// JAMCRC is the usual CRC-32 without the final inversion: 0xCBF43926, the CRC-32 of these nine
// digits, inverted is 0x340BC6D9. Empty input must hand the running value back unchanged.
TEST(ExitInfoLayouts, CrcHasTheCheckValueOfJamCrc) {
  const std::string check = "123456789";
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
  EXPECT_EQ(Crc32Update(bytes, 0xFFFFFFFFu), 0x340BC6D9u);
  EXPECT_EQ(Crc32Update({}, 0x12345678u), 0x12345678u);
}

// The upper 16 bits hold the date as years since 1980 times 512, plus month times 32, plus day.
// 0x1A3C is 6716 = 13 * 512 + 1 * 32 + 28, which gives 01-28-93.
TEST(ExitInfoLayouts, PackedBirthDateTexts) {
  struct Case {
    std::uint32_t packed;
    const char* text;
  };
  const Case cases[] = {
      {0x00000000u, "00-00-80"},
      {0x1A3C0000u, "01-28-93"},
      {0x1A3C7BFFu, "01-28-93"},                              // the time half is not used
      {static_cast<std::uint32_t>((25u << 9 | 3u << 5 | 9u) << 16), "03-09-05"},  // 2005
  };
  for (const Case& c : cases) EXPECT_EQ(BirthDateText(c.packed), c.text) << std::hex << c.packed;
  // The way back leaves the time half zero. A year below 80 goes negative and wraps in its seven
  // bits: 5 - 80 = -75, and -75 + 128 = 53.
  EXPECT_EQ(PackedBirthDate("01-28-93"), 0x1A3C0000u);
  EXPECT_EQ(PackedBirthDate("00-00-80"), 0u);
  // Two-digit years are taken as 19xx and wrap in 16 bits: 05 is 1905.
  EXPECT_EQ(PackedBirthDate("03-09-05") >> 16, static_cast<std::uint32_t>((53u << 9 | 3u << 5 | 9u)));
  // A leading blank is accepted, and a part that is not a number, here the day 2x, counts as 0
  // without spoiling the month and the year.
  EXPECT_EQ(PackedBirthDate(" 1-2x-93"), static_cast<std::uint32_t>(13u << 9 | 1u << 5) << 16);
  EXPECT_EQ(PackedBirthDate(""), static_cast<std::uint32_t>(static_cast<std::uint16_t>(-80 * 512)) << 16);
}

// The text has no room for the century or the time half, so packing it again would lose both. An
// untouched date must therefore come back as the host's own four bytes, while a changed one is
// packed anew with a zero time half.
TEST(ExitInfoLayouts, QBBS275BirthDateGoesBackOnlyWhenChanged) {
  struct Case {
    std::uint32_t host;
    const char* ra200_text;  // nullptr: as the conversion made it
    std::uint32_t back;
  };
  const std::uint32_t y1965 = static_cast<std::uint32_t>(static_cast<std::uint16_t>(-15 * 512 + 6 * 32 + 30)) << 16 | 0x5A5A;
  // Read as text this is 03-09-05, which would pack to 1905. The value survives only if the host's
  // bytes are kept.
  const std::uint32_t y2005 = (25u << 9 | 3u << 5 | 9u) << 16 | 0x1234;
  const Case cases[] = {
      {y1965, nullptr, y1965},
      {y2005, nullptr, y2005},
      {y2005, "01-28-93", 0x1A3C0000u},
      {0x1A3C1111u, "00-00-80", 0u},
  };
  for (const Case& c : cases) {
    ExitInfoRecord host(L::QBBS275);
    host.SetUnsigned(395, 4, c.host);
    ExitInfoRecord ra200 = ToRA200(host);
    if (c.ra200_text != nullptr) ra200.SetText(1137, 8, c.ra200_text);
    // The target starts as a copy of the host's record, because that is where the original date is
    // found.
    ExitInfoRecord back = host;
    BackFromRA200(ra200, back);
    EXPECT_EQ(back.Unsigned(395, 4), c.back) << std::hex << c.host;
  }
}

TEST(ExitInfoLayouts, SexFollowsBitSixOfAttributes1) {
  struct Case {
    L layout;
    std::uint8_t attributes;
    std::uint8_t sex;
  };
  // The three QBBS layouts turn bit 6 into Sex, 2 when set and 1 when clear. The other two leave
  // Sex at 0, though the attribute byte itself is copied for all of them.
  const Case cases[] = {
      {L::QBBS275, 0x40, 2}, {L::QBBS276, 0x00, 1}, {L::QBBS280, 0x41, 2},
      {L::SBBS117, 0x40, 0}, {L::RA110, 0x40, 0},
  };
  for (const Case& c : cases) {
    ExitInfoRecord host(c.layout);
    host.SetUnsigned(360, 1, c.attributes);
    ExitInfoRecord ra200 = ToRA200(host);
    EXPECT_EQ(ra200.Unsigned(675, 1), c.attributes) << InfoOf(c.layout).label;
    EXPECT_EQ(ra200.Unsigned(1202, 1), c.sex) << InfoOf(c.layout).label;
  }
  // Back: Sex overrides bit 6 of the copied Attributes1; other values leave it.
  struct Back {
    L layout;
    std::uint8_t ra200_attributes;
    std::uint8_t sex;
    std::uint8_t attributes;
  };
  // Sex 1 clears bit 6 and 2 sets it, so 0x41 becomes 0x01 and 0x01 becomes 0x41. SuperBBS takes
  // part in this direction although its bit is not read on the way in; RA 1.10 ignores Sex both
  // ways.
  const Back backs[] = {
      {L::QBBS276, 0x41, 1, 0x01}, {L::QBBS276, 0x01, 2, 0x41}, {L::QBBS276, 0x41, 2, 0x41},
      {L::QBBS276, 0x41, 0, 0x41}, {L::QBBS276, 0x01, 7, 0x01}, {L::SBBS117, 0x00, 2, 0x40},
      {L::RA110, 0x40, 1, 0x40},
  };
  for (const Back& b : backs) {
    ExitInfoRecord ra200(L::RA200);
    ra200.SetUnsigned(675, 1, b.ra200_attributes);
    ra200.SetUnsigned(1202, 1, b.sex);
    ExitInfoRecord foreign(b.layout);
    BackFromRA200(ra200, foreign);
    EXPECT_EQ(foreign.Unsigned(360, 1), b.attributes) << InfoOf(b.layout).label << " sex " << int(b.sex);
  }
}

TEST(ExitInfoLayouts, CreditsWidenAndNarrowAsEachLayoutHoldsThem) {
  for (L layout : kForeign) {
    ExitInfoRecord host(layout);
    host.SetUnsigned(365, 2, 0xFFFF);
    // SuperBBS credit is signed, so 0xFFFF is -1 and widens with its sign; the others widen with
    // zeros.
    std::uint32_t expected = layout == L::SBBS117 ? 0xFFFFFFFFu : 65535u;
    EXPECT_EQ(ToRA200(host).Unsigned(681, 4), expected) << InfoOf(layout).label;

    ExitInfoRecord ra200(L::RA200);
    // Too large for 16 bits: only the low half is kept, 70000 - 65536 = 4464.
    ra200.SetUnsigned(681, 4, 70000);
    ExitInfoRecord back(layout);
    BackFromRA200(ra200, back);
    EXPECT_EQ(back.Unsigned(365, 2), 4464u) << InfoOf(layout).label;
  }
}

TEST(ExitInfoLayouts, PasswordsGiveTheirCrcAndAreNeverWrittenBack) {
  ExitInfoRecord host(L::QBBS276);
  host.SetText(303, 15, "");
  EXPECT_EQ(ToRA200(host).Unsigned(624, 4), 0xFFFFFFFFu) << "an empty password leaves the preset";

  // The CRC of the fifteen characters as stored (JAMCRC of "ABCDEFGHIJKLMNO"),
  // and a length byte above 15 counts as 15 characters.
  constexpr std::uint32_t kCrcOfFifteen = 0xCD83DC83u;
  ExitInfoRecord long_length(L::RA110);
  long_length.SetText(303, 15, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(ToRA200(long_length).Unsigned(624, 4), kCrcOfFifteen);
  ExitInfoRecord too_long = long_length;
  too_long.SetUnsigned(303, 1, 200);
  // Byte 319 is the first one behind the password field (303 + 1 + 15). If the length of 200 were
  // believed, this X would enter the CRC and change it.
  too_long.SetUnsigned(319, 1, 'X');
  EXPECT_EQ(ToRA200(too_long).Unsigned(624, 4), kCrcOfFifteen);

  ExitInfoRecord ra200(L::RA200);
  ra200.SetUnsigned(624, 4, 0x11223344);
  ra200.SetUnsigned(1313, 4, 0x55667788);
  for (L layout : kForeign) {
    ExitInfoRecord foreign(layout);
    foreign.SetText(303, 15, "secret");
    // Overwrites characters inside the password, so the comparison below covers arbitrary bytes
    // and not just readable text.
    foreign.SetUnsigned(305, 4, 0xCAFEBABE);
    foreign.SetText(459, 15, "logon");
    ExitInfoRecord before = foreign;
    BackFromRA200(ra200, foreign);
    for (std::size_t i = 303; i < 319; ++i) EXPECT_EQ(foreign.Bytes()[i], before.Bytes()[i]) << i;
    if (layout == L::RA110)
      for (std::size_t i = 459; i < 475; ++i) EXPECT_EQ(foreign.Bytes()[i], before.Bytes()[i]) << i;
  }
}

TEST(ExitInfoLayouts, TextsAreCutToTheFieldTheyGoInto) {
  ExitInfoRecord ra200(L::RA200);
  // The 15 characters go into a field of 12 and the 80 into one of 48. The length byte has to
  // shrink with the text, or it would reach into the next field.
  ra200.SetText(628, 15, "123-456-789-012");
  ra200.SetText(2182, 80, std::string(80, 'r'));
  ExitInfoRecord back(L::QBBS280);
  back.Bytes()[332] = 0xEE;  // VoicePhone's length byte: written, so 0 from RA 2.00
  back.Bytes()[332 + 5] = 0xDD;  // behind the text: kept
  BackFromRA200(ra200, back);
  EXPECT_EQ(back.TextAt(319, 12), "123-456-789-");
  EXPECT_EQ(back.Unsigned(319, 1), 12u);
  EXPECT_EQ(back.TextAt(651, 48), std::string(48, 'r'));
  EXPECT_EQ(back.Unsigned(651, 1), 48u);
  EXPECT_EQ(back.Unsigned(332, 1), 0u);
  EXPECT_EQ(back.Unsigned(337, 1), 0xDDu);

  // A foreign length byte above its field's maximum reads as the maximum.
  ExitInfoRecord host(L::SBBS117);
  host.SetText(277, 25, std::string(25, 'c'));
  // 255 is beyond the field's 25 characters. The converted record must get the corrected length
  // too, not a copy of this byte.
  host.SetUnsigned(277, 1, 255);
  EXPECT_EQ(ToRA200(host).TextAt(277, 25), std::string(25, 'c'));
  EXPECT_EQ(ToRA200(host).Unsigned(277, 1), 25u);
}

TEST(ExitInfoLayouts, OneNameAbroadIsBothFullNameAndHandle) {
  ExitInfoRecord host(L::QBBS275);
  host.SetText(241, 35, "Ann Caller");
  ExitInfoRecord ra200 = ToRA200(host);
  EXPECT_EQ(ra200.TextAt(241, 35), "Ann Caller");
  EXPECT_EQ(ra200.TextAt(507, 35), "Ann Caller");

  // Back, Handle is written over FullName; behind it FullName's characters stay.
  ra200.SetText(241, 35, "Ann Longer Name");
  ra200.SetText(507, 35, "Annie");
  ExitInfoRecord back = host;
  BackFromRA200(ra200, back);
  EXPECT_EQ(back.TextAt(241, 35), "Annie");
  EXPECT_EQ(std::string(back.Bytes().begin() + 247, back.Bytes().begin() + 257), "onger Name");

  // RA 1.10 has a field for each name, so neither overwrites the other.
  ExitInfoRecord ra110(L::RA110);
  BackFromRA200(ra200, ra110);
  EXPECT_EQ(ra110.TextAt(241, 35), "Ann Longer Name");
  EXPECT_EQ(ra110.TextAt(929, 35), "Annie");
}
