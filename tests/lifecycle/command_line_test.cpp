#include "lifecycle/command_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vantrell;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

ParsedCommandLine Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "vantrell");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

TEST(ParseCommandLine, OptionsSwitchesAndOddArguments) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> classic;
    Environment environment;
    std::string node;
    std::string drop_file;
  };
  const Case cases[] = {
      // DOS hosts' switches and odd arguments pass through in order.
      {{"/N3", "-debug", "odd", "-", "/debug"}, {"/N3", "odd", "-", "/debug"}, {}, "", ""},
      {{"--comm", "stdio", "/N2"}, {"/N2"}, {{"MX_COMM", "stdio"}}, "", ""},
      {{"--comm=socket:5", "--telnet", "--screen", "none"},
       {},
       {{"MX_COMM", "socket:5"}, {"MX_TELNET", "on"}, {"MX_SCREEN", "none"}},
       "",
       ""},
      {{"--telnet=OFF", "--debug"}, {}, {{"MX_TELNET", "OFF"}, {"MX_DEBUG", "on"}}, "", ""},
      // The optional value as a word of its own, when it is one.
      {{"--telnet", "off", "/N2"}, {"/N2"}, {{"MX_TELNET", "off"}}, "", ""},
      {{"--telnet", "/N2"}, {"/N2"}, {{"MX_TELNET", "on"}}, "", ""},
      // Single-dash words with an h or a V in them stay DOS switches.
      {{"-hV", "-Vh", "-debug"}, {}, {}, "", ""},
      {{"--node", "12", "--dropfile", "/nodes/3/door32.sys"}, {}, {}, "12", "/nodes/3/door32.sys"},
      // A relative path is taken from where the door was started.
      {{"--dropfile", "temp/../DOOR.SYS"}, {}, {}, "", here + "/DOOR.SYS"},
      {{"--home", "."}, {}, {{"MX_HOME", here}}, "", ""},
      {{"--terminal", "utf8", "--spy-dir", "/run/vantrell"},
       {},
       {{"MX_TERMINAL", "utf8"}, {"MX_SPY_DIR", "/run/vantrell"}},
       "",
       ""},
      // After "--" nothing is an option.
      {{"--", "--comm", "/N4"}, {"--comm", "/N4"}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ParsedCommandLine parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.answer, CommandLineAnswer::Run) << parsed.refusal;
    EXPECT_EQ(parsed.settings.classic, c.classic);
    EXPECT_EQ(parsed.settings.environment, c.environment);
    EXPECT_EQ(parsed.settings.node, c.node);
    EXPECT_EQ(parsed.settings.drop_file, c.drop_file);
  }
}

TEST(ParseCommandLine, RefusesUnknownOptionsAndBadValuesWithOneLine) {
  struct Case {
    std::vector<const char*> arguments;
    std::string refusal;
  };
  const Case cases[] = {
      {{"/N1", "--bogus=3"}, "unknown option --bogus"},
      {{"--d"}, "unknown option --d"},  // ambiguous: --debug, --dropfile, --dir
      {{"--comm"}, "--comm needs a value"},
      {{"--comm", "COM1"}, "--comm needs stdio, serial:PATH, tty:N, socket:N or tcp:HOST:PORT, not 'COM1'"},
      {{"--comm", "tcp:127.0.0.1:0"}, "--comm needs stdio, serial:PATH, tty:N, socket:N or tcp:HOST:PORT, not 'tcp:127.0.0.1:0'"},
      {{"--node", "1000"}, "--node needs a node number from 0 to 999, not '1000'"},
      {{"--node", "x1"}, "--node needs a node number from 0 to 999, not 'x1'"},
      {{"--debug=yes"}, "--debug takes no value"},
      {{"--telnet=yes"}, "--telnet needs on or off, not 'yes'"},
      {{"--dir", "/no/such/directory"}, "--dir names no directory, not '/no/such/directory'"},
      {{"--terminal", "vt100"}, "--terminal needs bbs, utf8 or auto, not 'vt100'"},
      // The first fault is the one named.
      {{"--node", "abc", "--bogus"}, "--node needs a node number from 0 to 999, not 'abc'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ParsedCommandLine parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.answer, CommandLineAnswer::Refuse);
    EXPECT_EQ(parsed.refusal, c.refusal);
  }
  // --help and --version answer whatever else stands there.
  EXPECT_EQ(Parse({"--bogus", "--help"}).answer, CommandLineAnswer::Help);
  EXPECT_EQ(Parse({"--version", "--node"}).answer, CommandLineAnswer::Version);
}

namespace {

// What the built door did with a command line.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Everything readable on fd until its end.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Starts the built door in directory with the arguments, an environment of
// MX_HOME=directory alone, and standard error on a pipe or, when
// error_on_socket, on a socket as a host that hands over its caller there.
Outcome RunDoor(const std::string& directory, std::vector<std::string> arguments, bool error_on_socket = false) {
  arguments.insert(arguments.begin(), VANTRELL_BINARY);
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(error_on_socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, err) : pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(directory.c_str()) != 0) _exit(120);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string home = "MX_HOME=" + directory;
    char* envp[] = {home.data(), nullptr};
    execve(argv[0], argv.data(), envp);
    _exit(121);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  outcome.out = Drain(out[0]);
  outcome.err = Drain(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class DoorCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vcl-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  bool Empty() const { return std::filesystem::is_empty(dir_); }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(DoorCommandLine, HelpAndVersionAnswerOnStandardOutput) {
  // -h and -V are their usual short forms.
  for (const char* asked : {"--help", "-h"}) {
    SCOPED_TRACE(asked);
    Outcome help = RunDoor(dir_, {"/N1", asked});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vantrell [/N<node>] [/debug] [OPTION]...\n")) << help.out;
    for (const char* option : {"--comm", "--telnet", "--screen", "--home", "--debug", "--node", "--dropfile", "--dir"})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");
  }
  for (const char* asked : {"--version", "-V"}) {
    Outcome version = RunDoor(dir_, {asked});
    EXPECT_EQ(version.code, 0) << asked;
    EXPECT_EQ(version.out, "vantrell 2.0\n") << asked;
  }
  EXPECT_TRUE(Empty());
}

TEST_F(DoorCommandLine, ABadOptionEndsTheDoorBeforeItTouchesAFile) {
  Outcome bad = RunDoor(dir_, {"/N1", "--comm", "stdio", "--nodes=2"});
  EXPECT_EQ(bad.code, kBadCommandLine);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "vantrell: unknown option --nodes\n");
  EXPECT_TRUE(Empty());  // no log, no lock, nothing

  // A standard error that is a socket may well be the caller's line.
  Outcome quiet = RunDoor(dir_, {"--dir"}, true);
  EXPECT_EQ(quiet.code, kBadCommandLine);
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(Empty());
}

namespace {

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The long options the usage summary lists, without their dashes.
std::vector<std::string> ListedOptions() {
  std::vector<std::string> names;
  std::istringstream usage(UsageText());
  for (std::string line; std::getline(usage, line);)
    if (line.starts_with("  --")) names.push_back(line.substr(4, line.find_first_of(" [", 4) - 4));
  return names;
}

}  // namespace

// The README's tables and the manual page are written by hand; a new option
// or exit code must reach both.
TEST(CommandLineDocuments, EveryOptionAndExitCodeIsInTheReadmeAndTheManualPage) {
  const std::string readme = SourceFile("README.md");
  const std::string manual = SourceFile("doc/vantrell.1");
  const std::vector<std::string> options = ListedOptions();
  EXPECT_GE(options.size(), 12u);
  for (const std::string& name : options) {
    std::string escaped;
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(readme.find("`--" + name), std::string::npos) << name;
    EXPECT_NE(manual.find("\\-\\-" + escaped), std::string::npos) << name;
  }
  const std::size_t table = readme.find("## Exit codes and logs");
  ASSERT_NE(table, std::string::npos);
  std::istringstream rows(readme.substr(table, readme.find("\n\n", readme.find("| Code", table)) - table));
  int codes = 0;
  for (std::string row; std::getline(rows, row);) {
    if (row.size() < 3 || row[0] != '|' || row[2] < '0' || row[2] > '9') continue;
    const std::string code = row.substr(2, row.find(' ', 2) - 2);
    EXPECT_NE(manual.find(".B " + code + "\n"), std::string::npos) << "exit code " << code;
    ++codes;
  }
  EXPECT_GE(codes, 10);
}

// The page renders with the system's man, as a sysop reads it.
TEST(CommandLineDocuments, TheManualPageRenders) {
  if (std::system("command -v man > /dev/null 2>&1") != 0) GTEST_SKIP() << "no man on this machine";
  const std::string command = "MANWIDTH=80 man --warnings -l " + std::string(VANTRELL_SOURCE_DIR) +
                              "/doc/vantrell.1 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string shown;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(shown.starts_with("VANTRELL(1)")) << shown.substr(0, 200);
  EXPECT_NE(shown.find("EXIT STATUS"), std::string::npos);
  EXPECT_EQ(shown.find("warning"), std::string::npos) << shown;
}
