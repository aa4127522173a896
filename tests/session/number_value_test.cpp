/*
 * Parses a table of texts for 16 or 32 bits and compares the value and the error position, which
 * counts from 1 and is 0 for a good number. A failed parse must give value 0.
 */
#include "session/number_value.h"

#include <gtest/gtest.h>

using namespace vantrell;

TEST(ParseNumber, ValuesAndThePlaceOfTheFirstBadCharacter) {
  struct Case {
    const char* text;
    int bits;
    std::int32_t value;
    int error_position;
  };
  // A text that ends too soon fails one past its end: "-" gives 2. An overflow fails at the digit
  // that leaves the range.
  const Case cases[] = {
      {"45", 16, 45, 0},        {"  45", 16, 45, 0},       {"+7", 16, 7, 0},
      {"-5", 16, -5, 0},        {"$1F", 16, 31, 0},        {"$FFFF", 16, -1, 0},
      {"32767", 16, 32767, 0},  {"-32768", 16, -32768, 0}, {"32768", 16, 0, 5},
      {"70000", 32, 70000, 0},  {"", 16, 0, 1},            {"   ", 16, 0, 4},
      {"45 ", 16, 0, 3},        {"4 5", 16, 0, 2},         {"x", 16, 0, 1},
      {"-", 16, 0, 2},          {"$", 16, 0, 2},           {"$G", 16, 0, 2},
      {"12\t", 16, 0, 3},       {"$10000", 16, 0, 6},
  };
  for (const Case& c : cases) {
    NumberValue result = ParseNumber(c.text, c.bits);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.error_position, c.error_position) << '"' << c.text << '"';
  }
}
