// A door directory of its own for each application test, with the console
// harness around it: the commands read and write their files in the current
// directory, as the door does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/bbs_list.h"
#include "session/door_exit.h"
#include "tests/support/console_harness.h"

namespace vantrell {
inline namespace test_support {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrell-app-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    BbsList.Clear();
    harness.Remote(DisplayMode::Color);
    Session.UseExitInfo = false;
    WriteFile("vantrell.ans", "");
  }
  void TearDown() override {
    BbsList.Clear();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  static void WriteFile(const std::string& name, const std::string& contents) {
    std::ofstream(name, std::ios::binary) << contents;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The list in memory and on disk.
  void UseList(const std::vector<BbsEntry>& entries) {
    std::string contents;
    for (const BbsEntry& entry : entries) contents += FormatBbsLine(entry);
    WriteFile("VANTRELL.DAT", contents);
    BbsList.Clear();
    LoadBbsList();
  }
  // Runs a command to its end; the exit code when it ended the door instead.
  template <typename Command>
  int Run(Command command) {
    try {
      command();
    } catch (const DoorEnding& ending) {
      return ending.code;
    } catch (const RunTimeFailure& failure) {
      return 1000 + failure.number;
    }
    return -1;
  }
  // Keys the caller has typed that no one read.
  const std::string& KeysLeft() { return harness.connection().input; }

  ConsoleHarness harness;
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

inline BbsEntry Board(std::string name, std::string phone = "555-201-7734", std::string software = "Harborlight",
                      std::string speed = "14400") {
  BbsEntry e;
  e.Name = name;
  e.PhoneNum = phone;
  e.Software = software;
  e.Speed = speed;
  e.Location = "Fairhaven, MA";
  e.Sysop = "Margo Tellier";
  e.Description1 = "First line";
  e.Description2 = "Second line";
  return e;
}

constexpr int kReturnedNormally = -1;

}  // namespace test_support
}  // namespace vantrell
