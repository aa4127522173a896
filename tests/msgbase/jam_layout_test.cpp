/*
 * Checks the records of a JAM message area: their layouts, their byte images, the CRC used for
 * names, and the time values. The layout tables are compared with an independent list, and the
 * images with byte strings built by Le32 and literals instead of by the encoder itself. Records
 * that can be decoded are also sent through both directions and compared as a whole.
 */
#include "msgbase/jam_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrell;

namespace {

struct ExpectedField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};

struct ExpectedLayout {
  const RecordLayout* layout;
  // Equals the end of the last field: 24 + 1000 = 1024 for the base header and 72 + 4 = 76 for a
  // message header.
  std::size_t record_size;
  std::vector<ExpectedField> fields;
};

// The documented records of a JAM area, written out independently.
const std::vector<ExpectedLayout> kDocumented = {
    {&kJamBaseHeaderLayout, 1024,
     {{"Signature", 0, 4}, {"DateCreated", 4, 4}, {"ModCounter", 8, 4}, {"ActiveMsgs", 12, 4},
      {"PasswordCrc", 16, 4}, {"BaseMsgNum", 20, 4}, {"Reserved", 24, 1000}}},
    {&kJamMsgHeaderLayout, 76,
     {{"Signature", 0, 4},      {"Revision", 4, 2},       {"ReservedWord", 6, 2},  {"SubfieldLen", 8, 4},
      {"TimesRead", 12, 4},     {"MSGIDcrc", 16, 4},      {"REPLYcrc", 20, 4},     {"ReplyTo", 24, 4},
      {"Reply1st", 28, 4},      {"ReplyNext", 32, 4},     {"DateWritten", 36, 4},  {"DateReceived", 40, 4},
      {"DateProcessed", 44, 4}, {"MessageNumber", 48, 4}, {"Attribute", 52, 4},    {"Attribute2", 56, 4},
      {"Offset", 60, 4},        {"TxtLen", 64, 4},        {"PasswordCRC", 68, 4},  {"Cost", 72, 4}}},
    {&kJamSubfieldLayout, 8, {{"LoID", 0, 2}, {"HiID", 2, 2}, {"DatLen", 4, 4}}},
    {&kJamIndexLayout, 8, {{"ReceiverCrc", 0, 4}, {"HeaderOffset", 4, 4}}},
};

TEST(JamLayout, MatchesTheDocumentedRecords) {
  for (const ExpectedLayout& expected : kDocumented) {
    EXPECT_EQ(expected.layout->record_size, expected.record_size);
    // Equal lengths are a precondition of the loop, which indexes both lists.
    ASSERT_EQ(expected.layout->fields.size(), expected.fields.size());
    for (std::size_t i = 0; i < expected.fields.size(); ++i) {
      const RecordField& field = expected.layout->fields[i];
      EXPECT_EQ(field.name, expected.fields[i].name);
      EXPECT_EQ(field.offset, expected.fields[i].offset) << field.name;
      EXPECT_EQ(field.size, expected.fields[i].size) << field.name;
    }
  }
}

// Little-endian bytes of a 32-bit value, for comparing images.
std::string Le32(std::uint32_t value) {
  std::string bytes;
  // Shifts by 0, 8, 16 and 24 bits, so 0x01020304 gives the bytes 04 03 02 01. The mask keeps one
  // byte at a time.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Turns an image of any size into a string, so that parts of it can be cut out with substr and
// compared with literals. Zero bytes are kept because the copy goes by range.
template <std::size_t N>
std::string AsString(const std::array<std::uint8_t, N>& image) {
  return std::string(image.begin(), image.end());
}

TEST(JamLayout, BaseHeaderImageHoldsTheSignatureAndZeroReserve) {
  JamBaseHeader header;
  header.DateCreated = 0x01020304;
  header.ModCounter = 7;
  header.ActiveMsgs = 3;
  header.BaseMsgNum = 1;
  std::string image = AsString(EncodeJamBase(header));
  // The explicit length 4 keeps the zero byte of the signature; without it the string would end
  // after "JAM". The 0xFFFFFFFF is PasswordCrc, which was not set above and equals the CRC of an
  // empty text.
  EXPECT_EQ(image.substr(0, 24), std::string("JAM\0", 4) + Le32(0x01020304) + Le32(7) + Le32(3) +
                                     Le32(0xFFFFFFFF) + Le32(1));
  EXPECT_EQ(image.substr(24), std::string(1000, '\0'));
  EXPECT_EQ(DecodeJamBase(EncodeJamBase(header)), header);
}

TEST(JamLayout, MessageHeaderImageAtTheDocumentedOffsets) {
  JamMsgHeader header;
  header.SubfieldLen = 0x11;
  header.DateWritten = 0xA1B2C3D4;
  header.MessageNumber = 0x1234;
  header.Attribute = kJamAttrLocal | kJamAttrTypeEcho;
  header.Offset = 0x0BADF00D;
  header.TxtLen = 99;
  std::string image = AsString(EncodeJamMsgHeader(header));
  // The cuts below rely on this size, since substr throws when it starts past the end.
  ASSERT_EQ(image.size(), 76u);
  // Signature, then revision 1 in two bytes and a zero reserved word. Neither was set above, so
  // they come from the defaults or the encoder.
  EXPECT_EQ(image.substr(0, 8), std::string("JAM\0\x01\0\0\0", 8));
  EXPECT_EQ(image.substr(8, 4), Le32(0x11));
  EXPECT_EQ(image.substr(16, 8), Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF));  // no MSGID, no REPLYID
  EXPECT_EQ(image.substr(36, 4), Le32(0xA1B2C3D4));
  // MessageNumber at 48 and Attribute at 52, where the local and echo flags combine to 0x01000001.
  EXPECT_EQ(image.substr(48, 8), Le32(0x1234) + Le32(0x01000001));
  // Offset, TxtLen and PasswordCRC lie side by side from 60 to 71. The last was not set and reads
  // as all ones.
  EXPECT_EQ(image.substr(60, 12), Le32(0x0BADF00D) + Le32(99) + Le32(0xFFFFFFFF));
  EXPECT_EQ(DecodeJamMsgHeader(EncodeJamMsgHeader(header)), header);
}

TEST(JamLayout, SubfieldsAreIdLengthAndUnterminatedDataCutToTheirLimit) {
  // Longer than the 40 bytes a Pid may hold, so both the data and the stored length must come out
  // as 40.
  const std::string long_pid(60, 'p');
  const JamSubfield subfields[] = {{JamSubfieldId::ReceiverName, "All"},
                                   {JamSubfieldId::Pid, long_pid},
                                   {JamSubfieldId::TzUtcInfo, "-0500"}};
  std::string bytes = EncodeJamSubfields(subfields);
  // Each subfield is a two-byte id, a zero HiID, a four-byte length and the data with no
  // terminator, so "All" takes 8 + 3 = 11 bytes. The next one starts directly after it, without
  // padding.
  std::string expected = std::string("\x03\0\0\0", 4) + Le32(3) + "All" +      //
                         std::string("\x07\0\0\0", 4) + Le32(40) + std::string(40, 'p') +  //
                         std::string("\xD4\x07\0\0", 4) + Le32(5) + "-0500";
  EXPECT_EQ(bytes, expected);
}

TEST(JamLayout, CrcOfAllIsTheUninvertedCrc32) {
  // zlib's crc32("all") is 3B1871DDh; JAM keeps its bitwise NOT.
  EXPECT_EQ(JamCrc("all"), 0xC4E78E22u);
  EXPECT_EQ(JamCrc("All"), JamCrc("all"));
  EXPECT_EQ(JamCrc("ALL"), JamCrc("all"));
  // With no input the CRC keeps its starting value of all ones, because there is no final
  // inversion.
  EXPECT_EQ(JamCrc(""), 0xFFFFFFFFu);
  // In code page 437 these are the capital and small A with umlaut, which stay different.
  EXPECT_NE(JamCrc("\x8E"), JamCrc("\x84"));  // only A-Z are folded
  // Every letter from A to Z folds: zlib's crc32 of the lower-case alphabet
  // is 4C2750BDh. The characters beside A and Z in ASCII ('@' '[' '`' '{')
  // stay as they are.
  EXPECT_EQ(JamCrc("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0xB3D8AF42u);
  EXPECT_EQ(JamCrc("abcdefghijklmnopqrstuvwxyz"), 0xB3D8AF42u);
  EXPECT_EQ(JamCrc("@[`{"), 0x876C7A9Cu);
}

TEST(JamLayout, LocalTimeStampsAndUtcOffsets) {
  // The local date and time are counted from 1970 as if they were UTC: 8773 days * 86400 + 43200 =
  // 758030400.
  EXPECT_EQ(JamLocalSeconds(TimeOfDay{1994, 1, 8, 12, 0, 0, 0}), 758030400u);
  EXPECT_EQ(JamLocalSeconds(TimeOfDay{2000, 2, 29, 0, 0, 0, 0}), 951782400u);
  // The last value, 99, is below a second and does not change the result.
  EXPECT_EQ(JamLocalSeconds(TimeOfDay{2026, 12, 23, 20, 30, 5, 99}), 1798057805u);
  struct Case {
    int minutes;
    std::string text;
  };
  // Hours and minutes take two digits each: -570 is 9 * 60 + 30 with a minus, so "-0930". Offsets
  // ahead of UTC get no plus sign.
  for (const Case& c : {Case{0, "0000"}, Case{60, "0100"}, Case{-300, "-0500"}, Case{330, "0530"},
                        Case{-570, "-0930"}, Case{840, "1400"}})
    EXPECT_EQ(JamUtcOffsetText(c.minutes), c.text) << c.minutes;
}

}  // namespace
