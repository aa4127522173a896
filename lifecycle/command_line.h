// The door's command line: the DOS hosts' switches (/N<node>, /debug), kept
// as they always were, and the long options a Linux host writes into its door
// set-up, read by getopt_long from one table. Each long option that stands for
// an environment variable sets that variable, so it wins over the host's
// environment and every reader of the variable sees it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrell {
inline namespace lifecycle {

// The exit code of a command line the door refuses (an unknown option or a
// bad value); no other ending uses it.
constexpr int kBadCommandLine = 64;

// What the command line asks for beside the environment it sets.
struct CommandLineSettings {
  std::vector<std::string> classic;  // arguments that are no long option, in order (/N7, /debug, …)
  std::string node;                  // --node: up to three digits; empty when not given
  std::string drop_file;             // --dropfile: an absolute path; empty when not given
  std::string door_dir;              // --dir: an absolute path; empty when not given
  std::string debug;                 // --debug: "on" when given
  // The environment variables that options set, with their values, in order.
  std::vector<std::pair<std::string, std::string>> environment;
};

// What the door does with a command line.
enum class CommandLineAnswer { Run, Help, Version, Refuse };

struct ParsedCommandLine {
  CommandLineAnswer answer = CommandLineAnswer::Run;
  std::string refusal;  // Refuse: the one line that names the option
  CommandLineSettings settings;
};

// Reads argv (argv[0] is the program) without acting on anything. Single-dash
// arguments and other odd ones that DOS hosts pass are kept as classic ones.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// Acts on the command line before anything else runs: prints the usage or
// the version (exit code 0), refuses a bad option with one line on standard
// error unless that is the caller's line (kBadCommandLine), or sets the
// options' environment variables, enters --dir and keeps the settings.
// Returns the exit code when the door must not start.
std::optional<int> TakeCommandLine(int argc, const char* const* argv);

// Once the door has ended and given its terminal back: the note it left for
// standard error (NoteForStandardError), with the program's name in front,
// unless standard error leads to the caller (a socket, the caller's pty).
void WriteStandardErrorNote();

// The settings the last TakeCommandLine kept (empty before it ran).
const CommandLineSettings& CommandLine();

// Where a setting came from, for the debug log: "--comm" when an option set
// the variable, otherwise the variable's own name ("MX_COMM").
std::string SettingSource(std::string_view variable);

// The usage summary --help prints.
std::string UsageText();

}  // namespace lifecycle
}  // namespace vantrell
