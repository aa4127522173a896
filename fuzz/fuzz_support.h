// What every fuzz target shares: a scratch directory as the door's current
// directory, files written into it, and the door's normal endings caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "session/door_exit.h"

namespace vantrell {
inline namespace test_support {

// The fuzzer's input as bytes.
using FuzzInput = std::span<const std::uint8_t>;

// Makes a fresh directory of this process's own the current directory (once);
// it is removed again when the process ends.
void EnterScratchDirectory();
// Writes a file in the current directory, replacing any old one.
void WriteScratchFile(std::string_view name, FuzzInput contents);
void WriteScratchFile(std::string_view name, std::string_view contents);
// A file's bytes; empty when it is missing.
std::string ReadScratchFile(std::string_view name);
// Removes a file of the current directory if it is there.
void RemoveScratchFile(std::string_view name);

// Runs a reader. EndDoor and RunError are how a reader gives up on bad
// input: they are normal endings here, not crashes.
template <typename Reader>
void RunReader(Reader reader) {
  try {
    reader();
  } catch (const DoorEnding&) {
  } catch (const RunTimeFailure&) {
  }
}

// The input split at its first byte: that byte (0 when empty) and the rest.
struct FlagsAndRest {
  std::uint8_t flags = 0;
  FuzzInput rest;
};
FlagsAndRest SplitFlags(FuzzInput input);

inline std::string_view AsText(FuzzInput bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace test_support
}  // namespace vantrell
