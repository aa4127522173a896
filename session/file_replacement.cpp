#include "session/file_replacement.h"

#include <string>

namespace vantrell {
inline namespace session {

namespace {

// The directory part of a name, its separator included; empty for a bare name.
std::string_view DirectoryPart(std::string_view name) {
  std::size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? std::string_view() : name.substr(0, separator + 1);
}

}  // namespace

int CommitReplacement(File& file, std::string_view temporary, std::string_view target, const void* data,
                      std::size_t size) {
  int error = file.WriteAt(0, data, size);
  if (error == 0) error = file.DataSync();
  int close_error = file.Close();
  if (error == 0) error = close_error;
  if (error == 0) error = RenameFile(temporary, target);
  if (error != 0) {
    RemoveFile(temporary);
    return error;
  }
  // The rename itself is durable only once the directory is.
  return SyncDirectory(DirectoryPart(target));
}

}  // namespace session
}  // namespace vantrell
