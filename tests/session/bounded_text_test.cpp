/*
 * Checks that BoundedText drops what exceeds its capacity from the end, without an error, on
 * construction, assignment and appending, and that comparison goes by bytes and not by capacity.
 */
#include "session/bounded_text.h"

#include <gtest/gtest.h>

using namespace vantrell;

TEST(BoundedText, AssignmentKeepsTheFirstCharacters) {
  BoundedText<5> speed = "1440000";
  EXPECT_EQ(speed, "14400");
  speed = "28";
  EXPECT_EQ(speed, "28");
  BoundedText<3> node = BoundedText<20>("12345");
  EXPECT_EQ(node, "123");
}

TEST(BoundedText, AppendingStopsAtTheMaximum) {
  BoundedText<4> text = "ab";
  text += "cdef";
  EXPECT_EQ(text, "abcd");
  text += 'x';
  EXPECT_EQ(text, "abcd");
  EXPECT_TRUE(text.full());
}

TEST(BoundedText, ConcatenationIsCutAt255) {
  Text line(std::string(254, 'a'));
  // 254 characters plus CR LF would make 256, so the LF is lost and the CR lands at index 254, the
  // last of 255.
  Text joined = line + "\r\n";
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined[254], '\r');
  EXPECT_EQ(Text(std::string(300, 'b')).size(), 255u);
}

TEST(BoundedText, OutsideCharactersReadAsZeroAndCp437BytesSurvive) {
  BoundedText<8> text = "\x81\xFE";
  EXPECT_EQ(text.byte(0), 0x81);
  EXPECT_EQ(text.byte(1), 0xFE);
  EXPECT_EQ(text[2], '\0');
  EXPECT_EQ(Text()[0], '\0');
}

TEST(BoundedText, ComparesAsBytesWithAnyText) {
  BoundedText<5> a = "2400";
  BoundedText<20> b = "2400";
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == std::string("2400"));
  EXPECT_TRUE(BoundedText<5>("0") < BoundedText<5>("00"));
  EXPECT_TRUE(BoundedText<5>("99998") < "99999");
  // 81h has to count as 129, above 'z' (122); compared as a signed char it would be negative and
  // sort below.
  EXPECT_TRUE(BoundedText<5>("\x81") > "z");
}
