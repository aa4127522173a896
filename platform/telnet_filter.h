// The telnet layer of a raw telnet connection: commands taken out of what the
// caller sends, 0xFF doubled in what the door sends. Pure: bytes in, bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {

class TelnetFilter {
 public:
  // Appends the caller's data bytes of one received chunk to out. State
  // carries over between chunks, so a command split across reads is removed.
  void Receive(std::string_view chunk, std::string* out);

 private:
  enum class State : std::uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
  void Emit(std::uint8_t byte, std::string* out);

  State state_ = State::Data;
  bool after_cr_ = false;  // the last data byte was CR: a following LF or NUL is dropped
};

// The IAC byte that begins every telnet command and is doubled as data.
constexpr std::uint8_t kTelnetIac = 0xFF;

}  // namespace platform
}  // namespace vantrell
