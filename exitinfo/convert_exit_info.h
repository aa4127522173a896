// EXITINFO.BBS: recognised by size, converted to the RA 2.00 layout at start
// and back to the host's layout at exit.
#pragma once

#include <cstdint>
#include <span>

void ConvertExitInfo();
std::uint32_t Crc32Update(std::span<const std::uint8_t> bytes, std::uint32_t crc);
