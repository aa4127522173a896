// The kit's start-up on any command line and environment: the node switch,
// /debug, MX_DEBUG, OUTBUFF, RASEM, RA and QUICK, then the system directory
// the drop-file reader asks for.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "lifecycle/startup.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

constexpr const char* kVariables[] = {"MX_DEBUG", "OUTBUFF", "RASEM", "RA", "QUICK"};
constexpr BbsType kHosts[] = {BbsType::BbsTypeNone, BbsType::RA110, BbsType::RA200, BbsType::QBBS275,
                              BbsType::QBBS276, BbsType::QBBS280, BbsType::SBBS117, BbsType::RA200};

}  // namespace

// Lines of the input: the arguments up to an empty line, then the values of
// the five variables in order (a missing line leaves the variable unset).
// The first byte picks the host kind for GetSysDir.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  auto [flags, rest] = SplitFlags(FuzzInput(data, size));
  std::vector<std::string> lines;
  std::string_view text = AsText(rest);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::vector<std::string> arguments = {"vantrell"};
  std::size_t line = 0;
  for (; line < lines.size() && !lines[line].empty(); ++line) arguments.push_back(lines[line]);
  ++line;
  for (const char* name : kVariables) {
    // A value with a NUL cannot be set; it is cut there, as a shell would.
    if (line < lines.size())
      setenv(name, lines[line].c_str(), 1);
    else
      unsetenv(name);
    ++line;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  ConsoleHarness harness;
  setenv("MX_HOME", ".", 1);  // the logs stay in the scratch directory
  RunReader([&] {
    KitStartup(static_cast<int>(arguments.size()), argv.data());
    Session.HostKind = kHosts[flags & 7];
    GetSysDir();
  });
  InstallExitProcedure(nullptr);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
    if (entry.path().extension() == ".MXD") std::filesystem::remove(entry.path(), ignored);
  return 0;
}
