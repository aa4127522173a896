// Kills for real: a step run in a child process that the files layer ends
// at its n-th change to a file, for every n through the whole step.
#pragma once

#include <cstdint>
#include <functional>

namespace vantrell {
inline namespace test_support {

// How a child run ended.
enum class ChildEnd { Killed, Finished, Failed };

// Forks; the child is set to end at its n-th file change (n 0: never), runs
// step and leaves with _exit (Failed when step threw or the child ended
// any other way). The parent waits for it.
ChildEnd RunInChild(std::uint64_t n, bool torn, const std::function<void()>& step);

// Runs step in a child killed at change 1, 2, ... until one run finishes
// untouched; after each killed run check(n) runs here in the parent, where
// it inspects and may reset the files. Returns the number of kill points
// (the changes of one whole run); 0 when a child failed.
std::uint64_t ForEveryKillPoint(const std::function<void()>& step, const std::function<void(std::uint64_t)>& check,
                                bool torn = false);

}  // namespace test_support
}  // namespace vantrell
