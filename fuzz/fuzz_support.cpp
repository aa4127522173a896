/*
 * EnterScratchDirectory moves the whole process into a new directory, and the file helpers resolve
 * relative names against it, so it must run before them. One static path marks the move as done
 * and tells the exit handler what to delete.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace vantrell {
inline namespace test_support {

namespace fs = std::filesystem;

namespace {
fs::path scratch;

void RemoveScratch() {
  std::error_code ignored;
  // The error code keeps a failed removal from throwing out of the exit handler, which would
  // terminate the process.
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}
}  // namespace

void EnterScratchDirectory() {
  // Later inputs reuse the directory, so files stay from one run to the next unless overwritten or
  // removed.
  if (!scratch.empty()) return;
  std::random_device random;
  // In memory where the system has it: the writers make their files durable
  // with syncs, which on a disk would cost most of each run's time.
  std::error_code error;
  fs::path parent = fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                          : fs::temp_directory_path();
  scratch = parent / ("vantrell-fuzz-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(scratch);
  fs::current_path(scratch);
  // Exit handlers do not run on std::abort, so a failed check leaves its files behind.
  std::atexit(RemoveScratch);
}

void WriteScratchFile(std::string_view name, std::string_view contents) {
  std::ofstream out(std::string(name), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void WriteScratchFile(std::string_view name, FuzzInput contents) { WriteScratchFile(name, AsText(contents)); }

std::string ReadScratchFile(std::string_view name) {
  std::ifstream in(std::string(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RemoveScratchFile(std::string_view name) {
  std::error_code ignored;
  fs::remove(fs::path(std::string(name)), ignored);
}

FlagsAndRest SplitFlags(FuzzInput input) {
  // Taking subspan(1) of an empty span is undefined; one byte gives flags and an empty rest.
  if (input.empty()) return {};
  return {input[0], input.subspan(1)};
}

}  // namespace test_support
}  // namespace vantrell
