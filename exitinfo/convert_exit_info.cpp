// STUB: the conversions arrive with the ExitInfo work.
#include "exitinfo/convert_exit_info.h"

void ConvertExitInfo() {}
std::uint32_t Crc32Update(std::span<const std::uint8_t>, std::uint32_t crc) { return crc; }
