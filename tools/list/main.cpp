// vantrell-list: the sysop's tool for the shared list, VANTRELL.DAT. It
// reads the list as the door reads it and saves it as the door saves it.
#include <iostream>
#include <string_view>

#include "session/version.h"
#include "tools/list/commands.h"

using namespace vantrell;

namespace {

// The subcommands: name, what runs it, and its line in the overview.
struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv, const ToolStreams& io);
  std::string_view summary;
};
constexpr Subcommand kSubcommands[] = {
    {"check", CheckCommand, "report lines the door reads otherwise than they show, and probable duplicates"},
    {"repair", RepairCommand, "rewrite the list as the door reads it, keeping a dated backup"},
    {"show", ShowCommand, "show entries by their numbers on the door's list"},
    {"remove", RemoveCommand, "remove entries by their numbers"},
    {"edit", EditCommand, "change fields of an entry, checked as the door's form checks them"},
    {"dedupe", DedupeCommand, "remove the later entry of each probable duplicate"},
    {"export", ExportCommand, "write the list as CSV, JSON or an HTML page"},
    {"import", ImportCommand, "add entries from CSV or JSON, each checked as the form checks it"},
    {"verify", VerifyCommand, "probe the entries' internet services and keep each one's history"},
    {"purge", PurgeCommand, "remove entries whose internet services have not answered for N days"},
    {"publish", PublishCommand, "post the local entries as SBL messages into the echo area the list travels in"},
    {"sync", SyncCommand, "take in the SBL messages other systems sent into the echo area"},
};

// The overview of every subcommand and the options they all take.
void PrintOverview(std::ostream& out) {
  out << "usage: vantrell-list [-f FILE] [-w SECONDS] COMMAND [options]"
         " (vantrell-list COMMAND --help for its options)\n\ncommands:\n";
  for (const Subcommand& command : kSubcommands)
    out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary << "\n";
  out << "\noptions of every command, before or after it:\n" << OptionLines(CommonOptions());
}

// The command's own command line: its name, the common options given before
// it (which those after it override), then the rest as typed.
std::vector<std::string> CommandArguments(const CommandLine& before) {
  std::vector<std::string> arguments = {before.operands.front(), "--file=" + before.file,
                                        "--wait=" + std::to_string(before.wait_seconds)};
  arguments.insert(arguments.end(), before.operands.begin() + 1, before.operands.end());
  return arguments;
}

// Runs the command line; ToolFailure and VersionRequest end it.
int Run(int argc, char** argv, const ToolStreams& io) {
  const CommandLine before = ReadCommandLine(argc, argv, {}, true);
  if (before.help || (!before.operands.empty() && before.operands.front() == "help")) {
    PrintOverview(io.out);
    return kExitOk;
  }
  if (before.operands.empty()) throw UsageError("which command? (vantrell-list --help lists them)");
  const std::string& name = before.operands.front();
  for (const Subcommand& command : kSubcommands) {
    if (command.name != name) continue;
    std::vector<std::string> arguments = CommandArguments(before);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return command.run(static_cast<int>(arguments.size()), pointers.data(), io);
  }
  throw UsageError("unknown command '" + name + "' (vantrell-list --help lists them)");
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const ToolStreams io{std::cin, std::cout, std::cerr};
  int status = kExitOk;
  try {
    status = Run(argc, argv, io);
  } catch (const VersionRequest&) {
    std::cout << "vantrell-list " << kVersion << "\n";
  } catch (const ToolFailure& failure) {
    std::cout.flush();
    std::cerr << "vantrell-list: " << failure.message << "\n";
    status = failure.status;
  }
  std::cout.flush();
  return status;
}
