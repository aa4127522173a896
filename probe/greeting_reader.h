// What a board sends a client that has just connected, read as a plain
// terminal would read it: the telnet negotiation answered, a cursor-position
// request answered as an 80 x 25 screen with the cursor where the board's
// output put it, and the data kept, up to a bound, as the greeting. Pure:
// bytes in, the answer out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "probe/escape_scanner.h"

namespace vantrell {
inline namespace probe {

// Where the cursor of an 80 x 25 terminal is after the bytes a board sent,
// and the answer to each cursor-position request among them.
class CursorModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // Takes one data byte; appends an answer to reply when it ends a request.
  void Take(std::uint8_t byte, std::string* reply);
  int Row() const { return row_; }
  int Column() const { return column_; }

 private:
  void Print();
  void Control(std::uint8_t final_byte, std::string_view parameters, std::string* reply);

  EscapeScanner scanner_;
  int row_ = 1, column_ = 1;
  int saved_row_ = 1, saved_column_ = 1;
  int answers_ = 0;  // a board that asks without end gets a bounded number of answers
};

// The telnet side of the reading: each option the probe takes part in (the
// terminal type "ANSI", the window size 80 x 25, suppress-go-ahead and binary
// both ways, the board's echo) accepted, every other refused, and each option
// answered only when its state changes and at most a few times, so two sides
// that both insist never loop.
class TelnetGreetingReader {
 public:
  // Keeps at most bound bytes of what the board sends.
  explicit TelnetGreetingReader(std::size_t bound) : bound_(bound) {}
  // Takes a chunk as it came off the socket; returns what to send back.
  std::string Receive(std::string_view chunk);
  // The board's data so far, telnet commands taken out.
  const std::string& Data() const { return data_; }
  // Bytes taken off the socket, commands included.
  std::size_t Received() const { return received_; }
  bool Full() const { return received_ >= bound_; }
  // How many more bytes the bound lets the caller read.
  std::size_t Room() const { return Full() ? 0 : bound_ - received_; }
  // A telnet no-operation: what the probe sends to a board that waits for
  // its client to speak first.
  static std::string_view Nudge();

 private:
  enum class State : std::uint8_t { Data, Command, Option, Sub, SubCommand };
  void Negotiate(std::uint8_t command, std::uint8_t option, std::string* reply);
  void Subnegotiation(std::string* reply);
  void TakeData(std::uint8_t byte, std::string* reply);

  std::size_t bound_;
  std::size_t received_ = 0;
  std::string data_;
  State state_ = State::Data;
  std::uint8_t command_ = 0;
  std::string sub_;  // the subnegotiation being read, bounded
  std::array<bool, 256> ours_{};    // options the probe has agreed to do
  std::array<bool, 256> theirs_{};  // options the probe has agreed the board does
  std::array<std::uint8_t, 256> answers_{};  // answers given per option
  int terminal_types_sent_ = 0;
  CursorModel cursor_;
};

// The identification line an SSH server sends first ("SSH-2.0-..."), read
// from the lines it may send before it, within a bound.
class SshIdentificationReader {
 public:
  static constexpr std::size_t kBound = 8192;
  // Takes a chunk; true once the identification line is complete.
  bool Receive(std::string_view chunk);
  bool Done() const { return done_; }
  bool Full() const { return data_.size() >= kBound; }
  std::size_t Room() const { return Full() ? 0 : kBound - data_.size(); }
  // Everything up to and including the identification line.
  const std::string& Data() const { return data_; }
  // The identification line without its line end; empty until Done().
  std::string_view Identification() const { return identification_; }

 private:
  std::string data_;
  std::string identification_;
  std::size_t line_start_ = 0;
  bool done_ = false;
};

}  // namespace probe
}  // namespace vantrell
