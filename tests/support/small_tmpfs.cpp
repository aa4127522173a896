/*
 * Mounts a tmpfs of limited size for the object's lifetime and can use up its space. A failed
 * mount is only recorded, so a test must ask mounted() before Fill, which would otherwise write to
 * the directory's own file system.
 */
#include "tests/support/small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vantrell {
inline namespace test_support {

SmallTmpfs::SmallTmpfs(const std::string& dir, std::size_t size) : dir_(dir) {
  std::string options = "size=" + std::to_string(size) + ",mode=0755";
  mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH lets the unmount succeed while files there are still open.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

void SmallTmpfs::Fill() const {
  int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  for (std::size_t chunk = block.size(); chunk > 0;) {
    ssize_t n = write(fd, block.data(), chunk);
    if (n < 0 && errno == EINTR) continue;
    // Halves from 4096 down to 1; a failure at 1 gives 0 and ends the loop.
    if (n <= 0) chunk /= 2;  // the last blocks, down to a single byte
  }
  close(fd);
}

}  // namespace test_support
}  // namespace vantrell
