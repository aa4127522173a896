// The real door, driven the way a BBS runs it (build/vantrell on a loopback
// TCP connection as MX_COMM=socket:N, MX_SCREEN=none, a node directory made
// from the samples): start-up, idle cost at the menu, 64 idle doors at once,
// and the peak memory of a whole session. Each figure comes with a reference
// measured in the same run. Part of `make bench`.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

using namespace vantrell;

namespace {

using namespace std::chrono_literals;
using bench::CpuMs;
using bench::Door;
using bench::Format;
using bench::NodeDirectory;
using bench::Row;

constexpr std::string_view kQuestion = "Select: ";
constexpr std::string_view kMenu = "Press the letter of your choice.";

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Processor time of a door from its start to the display-mode question (it
// then blocks in its key wait and is stopped there).
double StartUpMs(const NodeDirectory& node) {
  Door door(node);
  if (!door.WaitFor(kQuestion)) return -1;
  std::this_thread::sleep_for(100ms);
  return CpuMs(door.Kill());
}

// A door that reaches the menu and quits at once: the cost of everything but
// the wait, subtracted from the idle doors.
double StartAndQuitMs(const NodeDirectory& node) {
  Door door(node);
  if (!door.WaitFor(kQuestion)) return -1;
  door.Send("c");
  if (!door.WaitFor(kMenu)) return -1;
  door.Send("Q");
  return CpuMs(door.Wait());
}

// The ideal waiter: a process that only blocks in the kernel, waking every
// five seconds as the door's watch does.
pid_t StartIdealWaiter(int seconds) {
  pid_t pid = fork();
  if (pid == 0) {
    for (int waited = 0; waited < seconds; waited += 5) poll(nullptr, 0, 5000);
    _exit(0);
  }
  return pid;
}

void Reap(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
}

void StartUp() {
  NodeDirectory node;
  std::vector<double> door, reference;
  for (int i = 0; i < 5; ++i) {
    door.push_back(StartUpMs(node));
    reference.push_back(CpuMs(bench::RunProgram({"/bin/true"})));
  }
  Row("Start-up to the display-mode question: processor", Format("%.2f ms (median of 5)", Median(door)),
      "no waits counted");
  Row("  reference: /bin/true started and ended", Format("%.2f ms", Median(reference)), "(for comparison)");
}

void IdleOne(double quit_ms) {
  const int seconds = bench::IdleSeconds();
  NodeDirectory node;
  Door door(node);
  if (!door.WaitFor(kQuestion) || (door.Send("c"), !door.WaitFor(kMenu))) {
    Row("Idle at the menu: processor time", "the door did not reach its menu", "under 5 ms in 60 s");
    return;
  }
  pid_t waiter = StartIdealWaiter(seconds);
  auto start = std::chrono::steady_clock::now();
  double cpu_at_menu = door.CpuNowMs();
  double waiter_at_start = bench::CpuClockMs(waiter);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double idle = door.CpuNowMs() - cpu_at_menu;
  double reference = bench::CpuClockMs(waiter) - waiter_at_start;
  door.Send("Q");
  double total = CpuMs(door.Wait());
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Reap(waiter);
  Row(Format("Idle door at the menu, %.0f s: processor time", waited), Format("%.3f ms", idle), "under 5 ms");
  Row("  the same by getrusage: whole run less a quick run", Format("%.2f ms (%.2f - %.2f)", total - quit_ms, total,
      quit_ms), "under 5 ms");
  Row("  reference: a process blocked in poll, 5 s wake-ups", Format("%.3f ms", reference), "(for comparison)");
}

void IdleMany() {
  constexpr int kDoors = 64;
  const int seconds = bench::IdleSeconds();
  double load_before = bench::LoadAverage();
  std::vector<std::unique_ptr<NodeDirectory>> nodes;
  std::vector<std::unique_ptr<Door>> doors;
  std::vector<int> stage(kDoors, 0);
  for (int i = 0; i < kDoors; ++i) {
    nodes.push_back(std::make_unique<NodeDirectory>());
    doors.push_back(std::make_unique<Door>(*nodes.back()));
  }
  // Every caller answers the question as soon as it comes, until all sit at
  // the menu.
  auto give_up = std::chrono::steady_clock::now() + 60s;
  int at_menu = 0;
  while (at_menu < kDoors && std::chrono::steady_clock::now() < give_up) {
    for (int i = 0; i < kDoors; ++i) {
      if (stage[i] == 0 && doors[i]->WaitFor(kQuestion, 0ms)) {
        doors[i]->Send("c");
        stage[i] = 1;
      } else if (stage[i] == 1 && doors[i]->WaitFor(kMenu, 0ms)) {
        stage[i] = 2;
        ++at_menu;
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  double load_at_menu = bench::LoadAverage();
  auto start = std::chrono::steady_clock::now();
  std::vector<double> cpu_at_menu;
  for (const auto& door : doors) cpu_at_menu.push_back(door->CpuNowMs());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double idle_total = 0, idle_worst = 0;
  for (int i = 0; i < kDoors; ++i) {
    double idle = doors[i]->CpuNowMs() - cpu_at_menu[i];
    idle_total += idle;
    idle_worst = std::max(idle_worst, idle);
  }
  double load_after = bench::LoadAverage();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& door : doors) {
    door->Send("Q");
    door->Wait();
  }
  Row(Format("%.0f doors idle at the menu at once, %.0f s", at_menu, waited),
      Format("%.3f ms per door, worst %.3f", idle_total / kDoors, idle_worst), "under 5 ms per door");
  Row("  all of them together", Format("%.4f%% of one core", 100.0 * idle_total / 1000.0 / waited), "close to 0");
  Row("  machine's 1-minute load: before / at menu / after", Format("%.2f / %.2f / %.2f", load_before, load_at_menu,
      load_after), "flat while they wait");
}

// Peak resident memory of a door through a whole session: list, find,
// search, a new board with its announcement, quit.
void PeakMemory() {
  NodeDirectory node;
  Door door(node);
  struct Step {
    std::string_view wait_for;
    std::string_view then_send;
  };
  const Step script[] = {
      {kQuestion, "c"},
      {kMenu, "L"},
      {"Press <ENTER> to continue", "\r"},
      {"Press <ENTER> to continue", "\r"},
      {"Press <ENTER> to continue", "\r"},
      {kMenu, "F"},
      {"Name of BBS: ", "Board 00007\r"},
      {"Second line", " "},
      {kMenu, "S"},
      {"[N/u/b/s] ", "b"},
      {"BBS Software: ", "Software 3\r"},
      {"Press <ENTER> to continue", "\r"},
      {kMenu, "A"},
      {"Name of BBS", "Night Owl\r14400\r5552017734Harborlight\rFairhaven, MA\rMargo Tellier\rFirst line\rSecond "
                      "line\ryxnY"},
      {"correctly", "y"},
      {"post", "y"},
      {kMenu, "Q"},
  };
  std::vector<std::pair<std::string, long>> parts;
  long peak_before_quit = 0, resident_before_quit = 0;
  for (const Step& step : script) {
    if (!door.WaitFor(step.wait_for)) {
      Row("Peak memory of a whole session", "the session stopped at \"" + std::string(step.wait_for) + "\"",
          "under 4 MiB");
      return;
    }
    // Where the memory lies at the last menu, the whole session behind it.
    if (step.then_send == "Q") {
      parts = bench::ResidentByPart(door.pid(), &peak_before_quit);
      for (const auto& part : parts) resident_before_quit += part.second;
    }
    door.Send(step.then_send);
  }
  int status = 0;
  rusage usage = door.Wait(&status);
  Door ending(node, "nothing-of-the-kind");
  rusage at_start = ending.Wait();
  rusage trivial = bench::RunProgram({"/bin/true"});
  Row("Peak memory (RSS) of a whole session", Format("%.2f MiB (exit code %.0f)", MiB(usage.ru_maxrss),
      WIFEXITED(status) ? WEXITSTATUS(status) : -1), "under 4 MiB");
  Row("  reference: the door ending at its port check", Format("%.2f MiB", MiB(at_start.ru_maxrss)),
      "(for comparison)");
  Row("  reference: /bin/true", Format("%.2f MiB", MiB(trivial.ru_maxrss)), "(for comparison)");
  Row("Where it lies at the last menu (resident / peak)",
      Format("%.0f KiB / %.0f KiB", static_cast<double>(resident_before_quit), static_cast<double>(peak_before_quit)),
      "(for comparison)");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The program file and the heap are the door's own (the heap shared with
    // the C++ runtime's allocations); the rest is the system's libraries,
    // shared with every program that maps them.
    const char* whose = i == 0 ? "ours" : i == 3 ? "ours and the runtime's" : "the system's";
    Row("  " + parts[i].first, Format("%.0f KiB", static_cast<double>(parts[i].second)), whose);
  }
}

}  // namespace

int main() {
  StartUp();
  PeakMemory();
  NodeDirectory node;
  std::vector<double> quits;
  for (int i = 0; i < 5; ++i) quits.push_back(StartAndQuitMs(node));
  double quit_ms = Median(quits);
  Row("  a door that reaches the menu and quits at once", Format("%.2f ms (median of 5)", quit_ms),
      "(subtracted below)");
  IdleOne(quit_ms);
  IdleMany();
  return 0;
}
