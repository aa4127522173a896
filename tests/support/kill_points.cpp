/*
 * Forks a child for a step, has the files layer end it at a chosen change, and turns the exit
 * status into how it ended. The loop raises that number until a run gets through.
 */
#include "tests/support/kill_points.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace vantrell {
inline namespace test_support {

ChildEnd RunInChild(std::uint64_t n, bool torn, const std::function<void()>& step) {
  // Else the child would inherit unflushed stdio buffers as well.
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t child = fork();
  if (child < 0) return ChildEnd::Failed;
  if (child == 0) {
    KillAtFileChange(n, torn);
    try {
      step();
    } catch (...) {
      _exit(1);
    }
    // _exit skips the exit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return ChildEnd::Failed;
  if (!WIFEXITED(status)) return ChildEnd::Failed;
  if (WEXITSTATUS(status) == kKilledAtChange) return ChildEnd::Killed;
  return WEXITSTATUS(status) == 0 ? ChildEnd::Finished : ChildEnd::Failed;
}

std::uint64_t ForEveryKillPoint(const std::function<void()>& step, const std::function<void(std::uint64_t)>& check,
                                bool torn) {
  // A step with 3 changes is killed at n = 1, 2 and 3 and finishes at n = 4, which returns 3. A
  // step that changes no file returns 0 too.
  for (std::uint64_t n = 1;; ++n) {
    switch (RunInChild(n, torn, step)) {
      case ChildEnd::Finished: return n - 1;
      case ChildEnd::Failed: return 0;
      case ChildEnd::Killed: check(n); break;
    }
  }
}

}  // namespace test_support
}  // namespace vantrell
