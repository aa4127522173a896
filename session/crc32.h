// The reflected CRC-32 (polynomial EDB88320h) that EXITINFO.BBS's layouts
// and the message bases use.
#pragma once

#include <cstdint>
#include <span>

namespace vantrell {
inline namespace session {

// The CRC-32/JAMCRC register after feeding the bytes into crc (preset
// FFFFFFFFh by the caller, no final inversion).
std::uint32_t Crc32Update(std::span<const std::uint8_t> bytes, std::uint32_t crc);

}  // namespace session
}  // namespace vantrell
