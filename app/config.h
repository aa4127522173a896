// VANTRELL.CFG: the three settings (board, drop-file directory, message base).
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrell {
inline namespace app {

// In the current directory; its lines after the settings are the
// announcement's template.
inline constexpr std::string_view kConfigFile = "VANTRELL.CFG";

// The kind of message base line 3 names: a Hudson base's directory, or a
// JAM area's base path after "jam:" (a local area) or "jamecho:" (an echoed
// one), with a '+' after the colon when a missing area may be created.
enum class MsgBaseKind : std::uint8_t { Hudson, Jam };
struct MessageBaseSetting {
  MsgBaseKind kind = MsgBaseKind::Hudson;
  bool echoed = false;
  bool may_create = false;
  friend bool operator==(const MessageBaseSetting&, const MessageBaseSetting&) = default;
};
// Set with MsgBasePath by ReadConfig: for a JAM area MsgBasePath is the base
// path without extension and without a separator appended.
extern MessageBaseSetting MsgBase;

void ReadConfig();

}  // namespace app
}  // namespace vantrell
