#include "lifecycle/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <filesystem>

#include "platform/connection.h"
#include "platform/files.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "session/version.h"

namespace vantrell {
inline namespace lifecycle {

namespace {

constexpr int kStandardErrorDescriptor = 2;
// getopt_long's value of row i; above every character a short option could be.
constexpr int kFirstRowValue = 256;

// Checks a value; empty when it is good, else what it must be.
using ValueCheck = std::string (*)(std::string_view value);

// Any value but an empty one.
std::string AnyText(std::string_view value) { return value.empty() ? "needs a value" : ""; }

// One of the connection forms the door opens.
std::string ConnectionForm(std::string_view value) {
  return IsConnectionSetting(value) ? "" : "needs stdio, serial:PATH, tty:N, socket:N or tcp:HOST:PORT";
}

// on or off, in any case.
std::string OnOrOff(std::string_view value) {
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return lower == "on" || lower == "off" ? "" : "needs on or off";
}

// A node number of at most three digits, as the logs' names hold it.
std::string NodeNumber(std::string_view value) {
  bool digits = !value.empty() && value.size() <= 3 &&
                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? "" : "needs a node number from 0 to 999";
}

// A directory that exists.
std::string ExistingDirectory(std::string_view value) {
  if (value.empty()) return "needs a directory";
  return IsDirectory(value) ? "" : "names no directory";
}

// The caller's terminal kind.
std::string TerminalKind(std::string_view value) {
  return value == "bbs" || value == "utf8" || value == "auto" ? "" : "needs bbs, utf8 or auto";
}

enum class Takes { Nothing, Value, OptionalValue };

// One long option. An option that stands for an environment variable sets it
// (value, or flag_value when given without one); the others fill a field of
// the settings. A path value is made absolute against the directory the door
// was started in, since --dir changes the directory before it is used.
struct OptionRow {
  const char* name;
  Takes takes;
  std::string_view variable;                 // empty: none
  std::string CommandLineSettings::*field;   // null: none
  std::string_view flag_value;               // given without a value
  ValueCheck check;
  bool path;
  CommandLineAnswer answer;                  // Help and Version end the reading
  std::string_view value_name;               // for the usage summary
  std::string_view help;
};

constexpr OptionRow kOptions[] = {
    {"comm", Takes::Value, "MX_COMM", nullptr, "", ConnectionForm, false, CommandLineAnswer::Run, "LINE",
     "the caller's line (LINE below)"},
    {"telnet", Takes::OptionalValue, "MX_TELNET", nullptr, "on", OnOrOff, false, CommandLineAnswer::Run, "[on|off]",
     "the line is a raw telnet connection"},
    {"screen", Takes::Value, "MX_SCREEN", nullptr, "", AnyText, false, CommandLineAnswer::Run, "TTY|none",
     "the sysop's screen"},
    {"home", Takes::Value, "MX_HOME", nullptr, "", ExistingDirectory, true, CommandLineAnswer::Run, "DIR",
     "the directory of the logs"},
    {"debug", Takes::Nothing, "MX_DEBUG", &CommandLineSettings::debug, "on", AnyText, false, CommandLineAnswer::Run,
     "", "write the debug log"},
    {"node", Takes::Value, "", &CommandLineSettings::node, "", NodeNumber, false, CommandLineAnswer::Run, "N",
     "the node number, as /N<node>"},
    {"dropfile", Takes::Value, "", &CommandLineSettings::drop_file, "", AnyText, true, CommandLineAnswer::Run, "PATH",
     "the drop file, DOOR.SYS or DOOR32.SYS"},
    {"dir", Takes::Value, "", &CommandLineSettings::door_dir, "", ExistingDirectory, true, CommandLineAnswer::Run,
     "DIR", "the door's directory, where VANTRELL.CFG and the list are"},
    {"terminal", Takes::Value, "MX_TERMINAL", nullptr, "", TerminalKind, false, CommandLineAnswer::Run,
     "bbs|utf8|auto", "the caller's terminal kind"},
    {"spy-dir", Takes::Value, "MX_SPY_DIR", nullptr, "", AnyText, true, CommandLineAnswer::Run, "DIR",
     "the directory of the spy sockets"},
    {"help", Takes::Nothing, "", nullptr, "", AnyText, false, CommandLineAnswer::Help, "", "print this summary"},
    {"version", Takes::Nothing, "", nullptr, "", AnyText, false, CommandLineAnswer::Version, "",
     "print the program's name and version"},
};

CommandLineSettings taken_settings;

// The setting of the caller's line as far as it is known: the sysop's
// (MX_COMM or --comm), the one the drop file named, or DOOR.SYS's serial port.
std::string KnownCallerLine() {
  if (!Session.CallerLine.empty()) return Session.CallerLine.str();
  std::string comm = GetEnv("MX_COMM").value_or("");
  if (!comm.empty() || Session.LocalMode) return comm;
  return "serial:/dev/ttyS" + std::to_string(Session.CommPort);
}

// getopt_long's table, built from kOptions, closed by a zero row.
std::vector<option> GetoptTable() {
  std::vector<option> table;
  int value = kFirstRowValue;
  for (const OptionRow& row : kOptions) {
    int has_arg = row.takes == Takes::Nothing ? no_argument
                  : row.takes == Takes::Value  ? required_argument
                                               : optional_argument;
    table.push_back(option{row.name, has_arg, nullptr, value++});
  }
  table.push_back(option{nullptr, 0, nullptr, 0});
  return table;
}

// The option as the caller of the door wrote it, up to an '='.
std::string Written(const char* argument) {
  std::string_view text = argument != nullptr ? argument : "";
  return std::string(text.substr(0, text.find('=')));
}

// Takes one option's value into the settings; the refusal when it is bad.
std::string TakeValue(const OptionRow& row, const char* given, CommandLineSettings* settings) {
  std::string value = given != nullptr ? std::string(given) : std::string(row.flag_value);
  if (std::string problem = row.check(value); !problem.empty())
    return "--" + std::string(row.name) + " " + problem + (value.empty() ? "" : ", not '" + value + "'");
  if (row.path) {
    value = std::filesystem::absolute(value).lexically_normal().string();
    if (value.size() > 1 && value.back() == '/') value.pop_back();
  }
  if (row.field != nullptr) settings->*row.field = value;
  if (!row.variable.empty()) settings->environment.emplace_back(row.variable, value);
  return "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  if (argc < 1 || argv == nullptr) return parsed;
  // getopt_long takes non-constant pointers; in the order-keeping mode ("-")
  // it never moves them.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i] != nullptr ? argv[i] : ""));
  arguments.push_back(nullptr);
  const std::vector<option> table = GetoptTable();

  bool help = false;
  bool version = false;
  optind = 0;  // a fresh scan, also when a test reads a second command line
  opterr = 0;
  for (;;) {
    // "-": other arguments come back in order as 1; ":": a missing value is ':'.
    // "h" and "V" are the usual short forms of --help and --version, taken
    // only as words of their own: other single-dash words are DOS switches.
    int found = getopt_long(argc, arguments.data(), "-:hV", table.data(), nullptr);
    if (found == -1) break;
    if (found == 1) {
      parsed.settings.classic.emplace_back(optarg);
    } else if (found == 'h' || found == 'V') {
      const std::string_view word = arguments[static_cast<std::size_t>(optind - 1)];
      help = help || (found == 'h' && word == "-h");
      version = version || (found == 'V' && word == "-V");
    } else if (found >= kFirstRowValue) {
      const OptionRow& row = kOptions[found - kFirstRowValue];
      // An optional value may also be the next word (--telnet off), when it
      // is one the option takes; never the opposite of what was typed.
      if (row.takes == Takes::OptionalValue && optarg == nullptr && optind < argc &&
          row.check(arguments[static_cast<std::size_t>(optind)]).empty())
        optarg = arguments[static_cast<std::size_t>(optind++)];
      help = help || row.answer == CommandLineAnswer::Help;
      version = version || row.answer == CommandLineAnswer::Version;
      std::string refusal = row.answer == CommandLineAnswer::Run ? TakeValue(row, optarg, &parsed.settings) : "";
      if (!refusal.empty() && parsed.refusal.empty()) parsed.refusal = refusal;
    } else if (optopt >= kFirstRowValue && parsed.refusal.empty()) {
      const OptionRow& row = kOptions[optopt - kFirstRowValue];
      parsed.refusal = "--" + std::string(row.name) + (found == ':' ? " needs a value" : " takes no value");
    } else if (optopt == 0 && parsed.refusal.empty()) {
      // An unknown or ambiguous long option. A single dash with letters is
      // no long option: DOS hosts pass such arguments, and they are ignored.
      parsed.refusal = "unknown option " + Written(arguments[static_cast<std::size_t>(optind - 1)]);
    }
  }
  // After "--" everything is a plain argument.
  for (int i = optind; i < argc; ++i) parsed.settings.classic.emplace_back(arguments[static_cast<std::size_t>(i)]);

  if (help)
    parsed.answer = CommandLineAnswer::Help;
  else if (version)
    parsed.answer = CommandLineAnswer::Version;
  else if (!parsed.refusal.empty())
    parsed.answer = CommandLineAnswer::Refuse;
  return parsed;
}

std::optional<int> TakeCommandLine(int argc, const char* const* argv) {
  taken_settings = CommandLineSettings{};
  ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.answer == CommandLineAnswer::Help) {
    WriteStandardOutput(UsageText());
    return 0;
  }
  if (parsed.answer == CommandLineAnswer::Version) {
    WriteStandardOutput("vantrell " + std::string(kVersion) + "\n");
    return 0;
  }
  if (parsed.answer == CommandLineAnswer::Run && !parsed.settings.door_dir.empty() &&
      ChangeDirectory(parsed.settings.door_dir) != 0) {
    parsed.answer = CommandLineAnswer::Refuse;
    parsed.refusal = "--dir cannot enter '" + parsed.settings.door_dir + "'";
  }
  if (parsed.answer == CommandLineAnswer::Refuse) {
    // With the caller on standard error (a pty shared with the caller's
    // line, or a socket), the line would reach the caller instead.
    std::string comm = GetEnv("MX_COMM").value_or("");
    for (const auto& [name, value] : parsed.settings.environment)
      if (name == "MX_COMM") comm = value;
    if (!LeadsToCaller(kStandardErrorDescriptor, comm)) WriteStandardError("vantrell: " + parsed.refusal + "\n");
    return kBadCommandLine;
  }
  for (const auto& [name, value] : parsed.settings.environment) SetEnv(name, value);
  taken_settings = std::move(parsed.settings);
  return std::nullopt;
}

const CommandLineSettings& CommandLine() { return taken_settings; }

void WriteStandardErrorNote() {
  const std::string& note = StandardErrorNote();
  if (note.empty() || LeadsToCaller(kStandardErrorDescriptor, KnownCallerLine())) return;
  WriteStandardError("vantrell: " + note + "\n");
}

std::string SettingSource(std::string_view variable) {
  for (const OptionRow& row : kOptions)
    if (row.variable == variable)
      for (const auto& [name, value] : taken_settings.environment)
        if (name == variable) return "--" + std::string(row.name);
  return std::string(variable);
}

std::string UsageText() {
  std::string text =
      "Usage: vantrell [/N<node>] [/debug] [OPTION]...\n"
      "The shared BBS list door, for one caller on one node.\n\n";
  for (const OptionRow& row : kOptions) {
    std::string left = "  --" + std::string(row.name);
    if (!row.value_name.empty()) {
      left += ' ';
      left += row.value_name;
    }
    left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
    text += left + std::string(row.help);
    if (!row.variable.empty()) text += " (" + std::string(row.variable) + ")";
    text += "\n";
  }
  text += "  -h, -V                  the same as --help and --version\n";
  text +=
      "\nLINE is stdio, serial:PATH, tty:N (a line open as descriptor N), socket:N\n"
      "or tcp:HOST:PORT. An option wins over the environment variable in brackets.\n"
      "Arguments that do not begin with -- and are not /N<node> or /debug are\n"
      "ignored. Exit codes: 0 a normal ending, 1 carrier lost, 2 time limit,\n"
      "3 inactivity, 4 no drop file, 5 EXITINFO.BBS, 6 a directory, 7 the line\n"
      "stalled, 64 a bad command line, 255 Ctrl-C; see vantrell(1).\n";
  return text;
}

}  // namespace lifecycle
}  // namespace vantrell
