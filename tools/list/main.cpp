// vantrell-list: the sysop's tool for the shared list, VANTRELL.DAT. It
// reads the list as the door reads it and saves it as the door saves it.
#include <iostream>
#include <string_view>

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
};

// The overview of every subcommand.
void PrintOverview(std::ostream& out) {
  out << "usage: vantrell-list COMMAND [options] (vantrell-list COMMAND --help for its options)\n\ncommands:\n";
  for (const Subcommand& command : kSubcommands)
    out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const ToolStreams io{std::cin, std::cout, std::cerr};
  if (argc < 2) {
    PrintOverview(std::cerr);
    return kExitFailure;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintOverview(std::cout);
    return kExitOk;
  }
  for (const Subcommand& command : kSubcommands) {
    if (command.name != name) continue;
    try {
      int status = command.run(argc - 1, argv + 1, io);
      std::cout.flush();
      return status;
    } catch (const ToolFailure& failure) {
      std::cout.flush();
      std::cerr << "vantrell-list: " << failure.message << "\n";
      return kExitFailure;
    }
  }
  std::cerr << "vantrell-list: unknown command '" << name << "' (vantrell-list --help lists them)\n";
  return kExitFailure;
}
