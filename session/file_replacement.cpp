#include "session/file_replacement.h"

namespace vantrell::inline session {

int CommitReplacement(File& file, std::string_view temporary, std::string_view target, const void* data,
                      std::size_t size) {
  int error = file.WriteAt(0, data, size);
  if (error == 0) error = file.Sync();
  int close_error = file.Close();
  if (error == 0) error = close_error;
  if (error == 0) error = RenameFile(temporary, target);
  if (error != 0) RemoveFile(temporary);
  return error;
}

}  // namespace vantrell::session
