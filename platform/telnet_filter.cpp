#include "platform/telnet_filter.h"

namespace vantrell {
inline namespace platform {

namespace {
constexpr std::uint8_t kSe = 0xF0;
constexpr std::uint8_t kSb = 0xFA;
constexpr std::uint8_t kWill = 0xFB;
constexpr std::uint8_t kDont = 0xFE;
}  // namespace

// Passes one data byte on.
void TelnetFilter::Emit(std::uint8_t byte, std::string* out) {
  // The network line end CR LF, and CR NUL for a bare CR, both reach the
  // door as the single CR a modem caller sends.
  bool drop = after_cr_ && (byte == '\n' || byte == '\0');
  after_cr_ = byte == '\r';
  if (!drop) out->push_back(static_cast<char>(byte));
}

void TelnetFilter::Receive(std::string_view chunk, std::string* out) {
  for (char c : chunk) {
    auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (byte == kTelnetIac)
          state_ = State::Command;
        else
          Emit(byte, out);
        break;
      case State::Command:
        if (byte == kTelnetIac) {
          Emit(byte, out);
          state_ = State::Data;
        } else if (byte >= kWill && byte <= kDont) {
          state_ = State::Option;
        } else if (byte == kSb) {
          state_ = State::Subnegotiation;
        } else {
          state_ = State::Data;  // a two-byte command (NOP, GA, AYT ...)
        }
        break;
      case State::Option:
        state_ = State::Data;
        break;
      case State::Subnegotiation:
        if (byte == kTelnetIac) state_ = State::SubnegotiationCommand;
        break;
      case State::SubnegotiationCommand:
        // IAC IAC inside a subnegotiation is an escaped data byte of it.
        state_ = byte == kSe ? State::Data : State::Subnegotiation;
        break;
    }
  }
}

}  // namespace platform
}  // namespace vantrell
