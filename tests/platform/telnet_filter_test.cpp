/*
 * Runs a telnet filter over a table of byte streams and compares the text that remains. Each case
 * gets a fresh filter, and its chunks go through that filter in order into one output string. The
 * filter must therefore remember an unfinished command, subnegotiation or carriage return from one
 * read to the next.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrell;

namespace {

struct TelnetCase {
  const char* name;
  std::vector<std::string> chunks;  // as the reads deliver them
  std::string expected;
};

// Takes ints because 0xFF in a braced list does not fit a signed char.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// A pending CR outlives a command: CR, then FF F1, then LF still yields a single CR.
TEST(TelnetFilter, RemovesCommandsAndKeepsData) {
  const std::vector<TelnetCase> cases = {
      {"plain data", {"hello"}, "hello"},
      {"escaped IAC", {Bytes({0xFF, 0xFF, 'a'})}, Bytes({0xFF, 'a'})},
      {"WILL ECHO", {Bytes({'a', 0xFF, 0xFB, 0x01, 'b'})}, "ab"},
      {"WONT DO DONT", {Bytes({0xFF, 0xFC, 0x01, 0xFF, 0xFD, 0x03, 0xFF, 0xFE, 0x22, 'x'})}, "x"},
      {"two-byte NOP and GA", {Bytes({'a', 0xFF, 0xF1, 'b', 0xFF, 0xF9, 'c'})}, "abc"},
      {"subnegotiation", {Bytes({0xFF, 0xFA, 0x18, 0x00, 'V', 'T', 0xFF, 0xF0, 'x'})}, "x"},
      {"IAC IAC inside subnegotiation", {Bytes({0xFF, 0xFA, 0x18, 0xFF, 0xFF, 0x01, 0xFF, 0xF0, 'x'})}, "x"},
      {"option byte that is IAC", {Bytes({0xFF, 0xFB, 0xFF, 'x'})}, "x"},
      {"CR LF is one CR", {"a\r\nb"}, "a\rb"},
      {"CR NUL is one CR", {std::string("a\r\0b", 4)}, "a\rb"},
      {"CR CR LF", {"\r\r\n"}, "\r\r"},
      {"LF alone stays", {"\n"}, "\n"},
      {"CR then a command then LF", {Bytes({'\r', 0xFF, 0xF1, '\n'})}, "\r"},
      {"command split across reads", {Bytes({'a', 0xFF}), Bytes({0xFB}), Bytes({0x01, 'b'})}, "ab"},
      {"CR LF split across reads", {"\r", "\n"}, "\r"},
      {"subnegotiation split across reads", {Bytes({0xFF, 0xFA, 0x1F}), Bytes({0x00, 0x50, 0xFF}), Bytes({0xF0, 'z'})}, "z"},
  };
  for (const TelnetCase& c : cases) {
    TelnetFilter filter;
    std::string out;
    // Receive has to append to out: when CR and LF come as separate reads, the second adds nothing
    // and the CR from the first must survive.
    for (const std::string& chunk : c.chunks) filter.Receive(chunk, &out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
