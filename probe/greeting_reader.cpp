#include "probe/greeting_reader.h"

#include <algorithm>
#include <charconv>
#include <span>

namespace vantrell {
inline namespace probe {

namespace {

// The telnet commands and options the probe handles.
constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240,
                       kNop = 241;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31;
constexpr std::uint8_t kTerminalTypeSend = 1, kTerminalTypeIs = 0;

// What the probe does on its own side when the board asks (DO), and what it
// lets the board do (WILL). Everything else is refused.
constexpr std::uint8_t kWeDo[] = {kBinary, kSuppressGoAhead, kTerminalType, kWindowSize};
constexpr std::uint8_t kTheyMay[] = {kBinary, kEcho, kSuppressGoAhead};
// The terminal type the probe gives, and how often it answers a board that
// keeps asking (each answer also goes on the bound of answers per option).
constexpr std::string_view kTerminalTypeName = "ANSI";
constexpr int kMostTerminalTypes = 4;
// Answers per option: enough for a board that turns an option off and on
// again, never a loop.
constexpr std::uint8_t kMostAnswersPerOption = 4;
// A subnegotiation longer than this is skipped unread.
constexpr std::size_t kMostSubBytes = 64;
constexpr int kMostCursorAnswers = 16;

bool Among(std::span<const std::uint8_t> options, std::uint8_t option) {
  return std::find(options.begin(), options.end(), option) != options.end();
}

std::string Command(std::uint8_t command, std::uint8_t option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

// The n-th number of a control sequence's parameters ("5;10"), or fallback
// when it is missing or zero.
int Parameter(std::string_view parameters, int n, int fallback) {
  for (int i = 0; i < n; ++i) {
    std::size_t semicolon = parameters.find(';');
    if (semicolon == std::string_view::npos) return fallback;
    parameters.remove_prefix(semicolon + 1);
  }
  int value = 0;
  auto [end, error] = std::from_chars(parameters.data(), parameters.data() + parameters.size(), value);
  (void)end;
  return error != std::errc() || value <= 0 ? fallback : value;
}

}  // namespace

void CursorModel::Print() {
  if (++column_ > kColumns) {
    column_ = 1;
    row_ = std::min(row_ + 1, kRows);
  }
}

void CursorModel::Control(std::uint8_t final_byte, std::string_view parameters, std::string* reply) {
  // A sequence with a private marker (ESC [ = 6 n, ESC [ ? ...) is not one an
  // ANSI terminal acts on.
  const bool plain = parameters.find_first_not_of("0123456789;") == std::string::npos;
  if (!plain) return;
  auto clamp = [](int value, int most) { return std::clamp(value, 1, most); };
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = clamp(Parameter(parameters, 0, 1), kRows);
      column_ = clamp(Parameter(parameters, 1, 1), kColumns);
      break;
    case 'A':
      row_ = clamp(row_ - Parameter(parameters, 0, 1), kRows);
      break;
    case 'B':
      row_ = clamp(row_ + Parameter(parameters, 0, 1), kRows);
      break;
    case 'C':
      column_ = clamp(column_ + Parameter(parameters, 0, 1), kColumns);
      break;
    case 'D':
      column_ = clamp(column_ - Parameter(parameters, 0, 1), kColumns);
      break;
    case 'J':  // a whole clear homes the cursor on a BBS terminal
      if (Parameter(parameters, 0, 0) == 2) row_ = column_ = 1;
      break;
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    case 'n':
      if (parameters == "6" && answers_ < kMostCursorAnswers) {
        ++answers_;
        *reply += "\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R";
      }
      break;
    default:
      break;
  }
}

void CursorModel::Take(std::uint8_t byte, std::string* reply) {
  switch (scanner_.Take(byte)) {
    case EscapeScanner::Byte::Control:
      Control(scanner_.Final(), scanner_.Parameters(), reply);
      return;
    case EscapeScanner::Byte::Inside:
      return;
    case EscapeScanner::Byte::Plain:
      break;
  }
  if (byte == '\r') {
    column_ = 1;
  } else if (byte == '\n') {
    row_ = std::min(row_ + 1, kRows);
  } else if (byte == '\b') {
    column_ = std::max(column_ - 1, 1);
  } else if (byte == '\f') {
    row_ = column_ = 1;
  } else if (byte == '\t') {
    column_ = std::min((column_ - 1) / 8 * 8 + 9, kColumns);
  } else if (byte >= 0x20 && byte != 0x7F) {
    Print();  // a code page 437 terminal shows every other byte as a glyph
  }
}

std::string_view TelnetGreetingReader::Nudge() {
  static const std::string nop{static_cast<char>(kIac), static_cast<char>(kNop)};
  return nop;
}

void TelnetGreetingReader::Negotiate(std::uint8_t command, std::uint8_t option, std::string* reply) {
  if (answers_[option] >= kMostAnswersPerOption) return;
  std::string answer;
  switch (command) {
    case kDo:
      if (Among(kWeDo, option)) {
        if (ours_[option]) return;
        ours_[option] = true;
        answer = Command(kWill, option);
        if (option == kWindowSize)
          answer += std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kWindowSize), 0,
                                CursorModel::kColumns, 0, CursorModel::kRows, static_cast<char>(kIac),
                                static_cast<char>(kSe)};
      } else {
        answer = Command(kWont, option);
      }
      break;
    case kDont:
      if (!ours_[option]) return;
      ours_[option] = false;
      answer = Command(kWont, option);
      break;
    case kWill:
      if (Among(kTheyMay, option)) {
        if (theirs_[option]) return;
        theirs_[option] = true;
        answer = Command(kDo, option);
      } else {
        answer = Command(kDont, option);
      }
      break;
    case kWont:
      if (!theirs_[option]) return;
      theirs_[option] = false;
      answer = Command(kDont, option);
      break;
    default:
      return;
  }
  ++answers_[option];
  *reply += answer;
}

void TelnetGreetingReader::Subnegotiation(std::string* reply) {
  if (sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == kTerminalType &&
      static_cast<std::uint8_t>(sub_[1]) == kTerminalTypeSend && ours_[kTerminalType] &&
      terminal_types_sent_ < kMostTerminalTypes) {
    ++terminal_types_sent_;
    *reply += std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kTerminalType),
                          static_cast<char>(kTerminalTypeIs)};
    *reply += kTerminalTypeName;
    *reply += std::string{static_cast<char>(kIac), static_cast<char>(kSe)};
  }
}

void TelnetGreetingReader::TakeData(std::uint8_t byte, std::string* reply) {
  data_ += static_cast<char>(byte);
  cursor_.Take(byte, reply);
}

std::string TelnetGreetingReader::Receive(std::string_view chunk) {
  std::string reply;
  chunk = chunk.substr(0, Room());
  received_ += chunk.size();
  for (char c : chunk) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (byte == kIac) state_ = State::Command;
        else TakeData(byte, &reply);
        break;
      case State::Command:
        if (byte == kIac) {
          TakeData(byte, &reply);
          state_ = State::Data;
        } else if (byte >= kWill && byte <= kDont) {
          command_ = byte;
          state_ = State::Option;
        } else if (byte == kSb) {
          sub_.clear();
          state_ = State::Sub;
        } else {
          state_ = State::Data;
        }
        break;
      case State::Option:
        Negotiate(command_, byte, &reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (byte == kIac) state_ = State::SubCommand;
        else if (sub_.size() < kMostSubBytes) sub_ += static_cast<char>(byte);
        break;
      case State::SubCommand:
        if (byte == kSe) {
          Subnegotiation(&reply);
          state_ = State::Data;
        } else {
          if (byte == kIac && sub_.size() < kMostSubBytes) sub_ += static_cast<char>(byte);
          state_ = State::Sub;
        }
        break;
    }
  }
  return reply;
}

bool SshIdentificationReader::Receive(std::string_view chunk) {
  if (done_) return true;
  chunk = chunk.substr(0, Room());
  data_ += chunk;
  // Lines end at LF (an identification line ends CR LF; lines before it may
  // end either way).
  for (std::size_t end; !done_ && (end = data_.find('\n', line_start_)) != std::string::npos;) {
    std::string_view line(data_.data() + line_start_, end - line_start_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("SSH-")) {
      identification_ = line.substr(0, 255);
      data_.resize(end + 1);
      done_ = true;
    }
    line_start_ = end + 1;
  }
  return done_;
}

}  // namespace probe
}  // namespace vantrell
