// A full disk for real: a small tmpfs mounted over an empty directory (where
// the test may mount one: as root, on Linux) and filled to its last block.
#pragma once

#include <cstddef>
#include <string>

namespace vantrell {
inline namespace test_support {

class SmallTmpfs {
 public:
  // Mounts a tmpfs of size bytes over dir, which must exist; mounted() says
  // whether it worked.
  SmallTmpfs(const std::string& dir, std::size_t size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Writes a filler file until the file system has no block left; a write
  // of one byte more fails with ENOSPC from then on.
  void Fill() const;

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace test_support
}  // namespace vantrell
