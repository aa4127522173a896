/*
 * Checks the record layouts of the Hudson message base and the functions that turn records into
 * byte images and back. One test compares the layout tables with an independent list of names,
 * offsets and sizes. The others encode headers and look at single bytes, so an encoder and decoder
 * that share the same mistake cannot pass by agreeing with each other. The last covers the
 * per-board counters and their limits.
 */
#include "msgbase/hudson_layout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrell;

namespace {

struct ExpectedField {
  std::string_view name;
  std::size_t offset;
  // Bytes in the record, including the length byte of a text: a size of 36 holds up to 35
  // characters.
  std::size_t size;
};

struct ExpectedLayout {
  const RecordLayout* layout;
  std::string_view file;
  // Must equal the end of the last field. For MSGHDR.BBS that is 114 + 73 = 187, and for
  // MSGINFO.BBS 6 + 200 counters of 2 bytes = 406.
  std::size_t record_size;
  std::vector<ExpectedField> fields;
};

// The documented layouts of the five files, written out independently.
const std::vector<ExpectedLayout> kDocumented = {
    {&kMsgInfoLayout, "MSGINFO.BBS", 406,
     {{"LowMsg", 0, 2}, {"HighMsg", 2, 2}, {"TotalMsgs", 4, 2}, {"ActiveMsgs", 6, 400}}},
    {&kMsgIdxLayout, "MSGIDX.BBS", 3, {{"MsgNum", 0, 2}, {"Board", 2, 1}}},
    {&kMsgHdrLayout, "MSGHDR.BBS", 187,
     {{"MsgNum", 0, 2},    {"PrevReply", 2, 2}, {"NextReply", 4, 2}, {"TimesRead", 6, 2},
      {"StartBlock", 8, 2}, {"NumBlocks", 10, 2}, {"DestNet", 12, 2},  {"DestNode", 14, 2},
      {"OrigNet", 16, 2},  {"OrigNode", 18, 2}, {"DestZone", 20, 1}, {"OrigZone", 21, 1},
      {"Cost", 22, 2},     {"MsgAttr", 24, 1},  {"NetAttr", 25, 1},  {"Board", 26, 1},
      {"PostTime", 27, 6}, {"PostDate", 33, 9}, {"WhoTo", 42, 36},   {"WhoFrom", 78, 36},
      {"Subject", 114, 73}}},
    {&kMsgTxtLayout, "MSGTXT.BBS", 256, {{"Length", 0, 1}, {"Characters", 1, 255}}},
    {&kMsgToIdxLayout, "MSGTOIDX.BBS", 36, {{"WhoTo", 0, 36}}},
};

TEST(HudsonLayout, MatchesTheDocumentedRecords) {
  for (const ExpectedLayout& expected : kDocumented) {
    SCOPED_TRACE(expected.file);
    EXPECT_EQ(expected.layout->file, expected.file);
    EXPECT_EQ(expected.layout->record_size, expected.record_size);
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // before it reads past the shorter one.
    ASSERT_EQ(expected.layout->fields.size(), expected.fields.size());
    for (std::size_t i = 0; i < expected.fields.size(); ++i) {
      const RecordField& field = expected.layout->fields[i];
      EXPECT_EQ(field.name, expected.fields[i].name);
      EXPECT_EQ(field.offset, expected.fields[i].offset) << field.name;
      EXPECT_EQ(field.size, expected.fields[i].size) << field.name;
    }
  }
}

TEST(HudsonLayout, HeaderImageIsLittleEndianWithLengthPrefixedTexts) {
  MsgHdrRecord header;
  header.MsgNum = 0x1234;
  header.StartBlock = 0xABCD;
  header.OrigZone = 9;
  header.Board = 200;
  header.PostTime = "12:34";
  header.WhoTo = "All";
  // The field has 73 bytes and the first is the length, which leaves 72 for characters.
  header.Subject = std::string(80, 's');  // cut to 72 by the field
  MsgHdrImage image = EncodeMsgHdr(header);

  // The low byte comes first: 0x1234 is stored as 34 12.
  EXPECT_EQ(image[0], 0x34);
  EXPECT_EQ(image[1], 0x12);
  EXPECT_EQ(image[8], 0xCD);
  EXPECT_EQ(image[9], 0xAB);
  EXPECT_EQ(image[21], 9);
  EXPECT_EQ(image[26], 200);
  // PostTime starts at 27 with its length, 5 for "12:34", and its first character follows at 28.
  EXPECT_EQ(image[27], 5);
  EXPECT_EQ(image[28], '1');
  EXPECT_EQ(image[42], 3);
  EXPECT_EQ(image[43], 'A');
  // WhoTo starts at 42: one length byte and three letters fill 42 to 45, so 46 is the first unused
  // position.
  EXPECT_EQ(image[46], 0) << "positions after a text are zero";
  EXPECT_EQ(image[114], 72);
  // With length 72 at 114, the characters run from 115 to 186, the last byte of the record.
  EXPECT_EQ(image[186], 's');

  MsgHdrRecord back = DecodeMsgHdr(image);
  EXPECT_EQ(back.MsgNum, header.MsgNum);
  EXPECT_EQ(back.StartBlock, header.StartBlock);
  EXPECT_EQ(back.OrigZone, 9);
  EXPECT_EQ(back.WhoTo.view(), "All");
  EXPECT_EQ(back.Subject.size(), 72u);
}

// Every value of a header goes to its own documented place and comes back
// into its own member: a header with no two values alike.
TEST(HudsonLayout, EachHeaderValueLiesInItsOwnField) {
  MsgHdrRecord header;
  // Both bytes of each 16-bit value are alike, so this test is about position alone. Swapped
  // members would show, while byte order is left to the test above.
  header.MsgNum = 0x0101;
  header.PrevReply = 0x0202;
  header.NextReply = 0x0303;
  header.TimesRead = 0x0404;
  header.StartBlock = 0x0505;
  header.NumBlocks = 0x0606;
  header.DestNet = 0x0707;
  header.DestNode = 0x0808;
  header.OrigNet = 0x0909;
  header.OrigNode = 0x0A0A;
  header.DestZone = 0x0B;
  header.OrigZone = 0x0C;
  header.Cost = 0x0D0D;
  header.MsgAttr = 0x0E;
  header.NetAttr = 0x0F;
  header.Board = 0x10;
  header.PostTime = "12:34";
  header.PostDate = "01-08-94";
  header.WhoTo = "All";
  header.WhoFrom = "Vantrell BBS-List";
  header.Subject = "New BBS";
  const MsgHdrImage image = EncodeMsgHdr(header);

  struct Value {
    std::size_t offset;
    std::size_t width;
    unsigned value;
  };
  for (const Value& v : {Value{0, 2, 0x0101}, {2, 2, 0x0202}, {4, 2, 0x0303}, {6, 2, 0x0404}, {8, 2, 0x0505},
                         {10, 2, 0x0606}, {12, 2, 0x0707}, {14, 2, 0x0808}, {16, 2, 0x0909}, {18, 2, 0x0A0A},
                         {20, 1, 0x0B}, {21, 1, 0x0C}, {22, 2, 0x0D0D}, {24, 1, 0x0E}, {25, 1, 0x0F},
                         {26, 1, 0x10}}) {
    // A two-byte value is put together low byte first; one-byte fields are taken as they are.
    unsigned stored = v.width == 1 ? image[v.offset] : image[v.offset] | (image[v.offset + 1] << 8);
    EXPECT_EQ(stored, v.value) << "offset " << v.offset;
  }
  struct Words {
    std::size_t offset;
    std::string_view text;
  };
  for (const Words& w : {Words{27, "12:34"}, {33, "01-08-94"}, {42, "All"}, {78, "Vantrell BBS-List"},
                         {114, "New BBS"}}) {
    EXPECT_EQ(image[w.offset], w.text.size()) << "offset " << w.offset;
    // Skips the length byte: for PostTime at 27 the five characters are read from 28 to 32.
    EXPECT_EQ(std::string(image.begin() + static_cast<std::ptrdiff_t>(w.offset) + 1,
                          image.begin() + static_cast<std::ptrdiff_t>(w.offset + 1 + w.text.size())),
              w.text);
  }
  // Compares whole records, so a member that is encoded but not decoded is caught too.
  EXPECT_EQ(DecodeMsgHdr(image), header);
}

TEST(HudsonLayout, BoardCountersStayInsideTheRecord) {
  // Starts from all zeros, which the byte sum at the end relies on.
  MsgInfoImage info{};
  SetActiveMsgs(info, 1, 0x0102);
  SetActiveMsgs(info, 200, 7);
  // Boards run from 1 to 200, with board n at 6 + (n - 1) * 2. Board 0 would land at 4, on
  // TotalMsgs, and board 201 at 406, just past the record, so both writes must be ignored.
  SetActiveMsgs(info, 0, 9);
  SetActiveMsgs(info, 201, 9);
  EXPECT_EQ(info[6], 0x02);
  EXPECT_EQ(info[7], 0x01);
  // Board 200 lies at 6 + 199 * 2 = 404, the last counter.
  EXPECT_EQ(info[404], 7);
  EXPECT_EQ(ActiveMsgs(info, 200), 7);
  // Reading a board outside the range gives 0 instead of touching bytes past the end.
  EXPECT_EQ(ActiveMsgs(info, 201), 0);
  int sum = 0;
  for (std::uint8_t byte : info) sum += byte;
  // Just the two accepted writes may leave a trace, 10 in all. A 9 stored anywhere in the record
  // would raise the sum.
  EXPECT_EQ(sum, 0x01 + 0x02 + 7);
}

}  // namespace
