// A fresh door for each kit test: the console harness (clean state, fake
// clock, connection and terminal) and an empty temporary directory that is
// both the current directory and MX_HOME.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "platform/fakes.h"
#include "console/console_state.h"
#include "console/local_screen_internal.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/door_exit.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

namespace vantrell {
inline namespace test_support {

class KitTest : public ::testing::Test {
 protected:
  // Variables every kit test starts without.
  static constexpr const char* kVariables[] = {"MX_DEBUG", "OUTBUFF", "RASEM", "RA", "QUICK", "MX_HOME", "MX_TERMINAL"};

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A short name: HomeDir holds at most 67 characters. The process id keeps
    // two runs of the same test (two build trees on one machine) apart.
    std::size_t name_hash = std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
    dir_ = std::filesystem::temp_directory_path() /
           ("vk-" + std::to_string(name_hash % 1000000007) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    for (const char* variable : kVariables) unsetenv(variable);
    setenv("MX_HOME", dir_.c_str(), 1);
    Session.HomeDir = Home();
    InstallExitProcedure(nullptr);
    SetFileFault({});
  }

  void TearDown() override {
    SetFileFault({});
    InstallExitProcedure(nullptr);
    for (const char* variable : kVariables) unsetenv(variable);
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
  }

  // The temporary directory with a trailing '/'.
  std::string Home() const { return dir_.string() + "/"; }

  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The file's contents; empty when it does not exist.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // CR LF lines.
  static std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  // How a step ended: "exit N", "run-time error N" or "returned".
  template <typename Step>
  static std::string EndingOf(Step step) {
    try {
      step();
    } catch (const DoorEnding& ending) {
      return "exit " + std::to_string(ending.code);
    } catch (const RunTimeFailure& failure) {
      return "run-time error " + std::to_string(failure.number);
    }
    return "returned";
  }

  // The text with every date and time stamp replaced by MM-DD-YY and HH:MM:SS(.hh).
  static std::string MaskTimes(const std::string& text) {
    std::string masked = std::regex_replace(text, std::regex(R"(\d\d-\d\d-\d\d  )"), "MM-DD-YY  ");
    masked = std::regex_replace(masked, std::regex(R"(\d\d:\d\d:\d\d\.\d\d)"), "HH:MM:SS.hh");
    return std::regex_replace(masked, std::regex(R"(\d\d:\d\d:\d\d)"), "HH:MM:SS");
  }

  // The local screen's rows as text, trailing blanks removed, empty rows at the end dropped.
  static std::string ScreenText() {
    std::string text;
    std::string pending;
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line = Local().Cells().RowText(row);
      line.erase(line.find_last_not_of(' ') + 1);
      pending += line + "\n";
      if (!line.empty()) {
        text += pending;
        pending.clear();
      }
    }
    return text;
  }

  ConsoleHarness harness;
  FakeClock& clock_ = harness.clock();
  std::filesystem::path dir_;
  std::filesystem::path previous_dir_;
};

}  // namespace test_support
}  // namespace vantrell
