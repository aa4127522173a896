// vantrell-list as the sysop runs it: the built program started in a
// directory of its own with arguments and standard input, its status and
// both outputs read back.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "tests/support/door_process.h"

namespace vantrell {
inline namespace test_support {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A list file's lines, each a BBS made up from a name and a number.
inline BbsEntry MadeUpBoard(std::string_view name, std::string_view number = "555-201-7734") {
  BbsEntry entry;
  entry.Name = name;
  entry.PhoneNum = number;
  entry.Speed = "14400";
  entry.Software = "Harborlight";
  entry.Location = "Fairhaven, MA";
  entry.Sysop = "Margo Tellier";
  entry.MessageNetworks = true;
  entry.Description1 = "Coastal weather";
  return entry;
}

inline std::string ListOf(std::initializer_list<BbsEntry> entries) {
  std::string contents;
  for (const BbsEntry& entry : entries) contents += FormatBbsLine(entry);
  return contents;
}

// The whole file; empty when it is not there.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a built program in directory with the arguments and input.
inline ToolRun RunProgram(const e2e::NodeDirectory& directory, const std::string& program,
                          std::vector<std::string> args, const std::string& input = "") {
  const std::string in_path = directory.root() + "/tool.in";
  const std::string out_path = directory.root() + "/tool.out";
  const std::string err_path = directory.root() + "/tool.err";
  std::ofstream(in_path, std::ios::binary) << input;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = FileText(out_path);
  run.err = FileText(err_path);
  return run;
}

// Runs the built vantrell-list in directory with the arguments and input.
inline ToolRun RunListTool(const e2e::NodeDirectory& directory, std::vector<std::string> args,
                           const std::string& input = "") {
  return RunProgram(directory, VANTRELL_LIST_BINARY, std::move(args), input);
}

}  // namespace test_support
}  // namespace vantrell
