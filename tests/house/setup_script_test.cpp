// ./setup, the way in on a bare Debian, run against stand-ins for the
// package tools and make: it installs make (with the door's packages) when
// make is missing, then hands the targets to make; with make there it
// installs nothing itself.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A directory of stand-ins that note each call in calls.log; dpkg-query
// knows no package, apt-get "installs" make by putting a stand-in for it.
class SetupScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrell-setup-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    Tool("dpkg-query", "exit 1");
    Tool("id", "echo 0");
    Tool("apt-get", "case \"$*\" in *install*) printf '#!/bin/sh\\necho make \"$@\" >> " + Log() +
                        "\\n' > " + (dir_ / "bin" / "make").string() + "; chmod +x " +
                        (dir_ / "bin" / "make").string() + " ;; esac");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Log() const { return (dir_ / "calls.log").string(); }

  // A stand-in program that notes its call, then runs body.
  void Tool(const std::string& name, const std::string& body) const {
    const fs::path path = dir_ / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\necho " << name << " \"$@\" >> " << Log() << "\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  // Runs ./setup with only the stand-ins and the shell's own tools on PATH
  // (the directories where a Debian keeps sh, sed and the like, not make).
  int Run(const std::string& arguments) const {
    const std::string command = "env -i PATH=" + (dir_ / "bin").string() + ":" + ShellTools() + " " +
                                std::string(VANTRELL_SOURCE_DIR) + "/setup " + arguments + " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A directory holding the few programs the scripts use, without make.
  std::string ShellTools() const {
    const fs::path tools = dir_ / "tools";
    fs::create_directories(tools);
    for (const char* name : {"sh", "dirname", "env", "cat", "chmod"}) {
      for (const char* where : {"/usr/bin/", "/bin/"}) {
        const fs::path program = std::string(where) + name;
        if (fs::exists(program) && !fs::exists(tools / name)) fs::create_symlink(program, tools / name);
      }
    }
    return tools.string();
  }

  std::string Calls() const {
    std::ifstream in(Log());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The apt-get install call among the calls, with a blank after its last word.
  static std::string InstallLine(const std::string& calls) {
    const std::size_t start = calls.find("apt-get install");
    if (start == std::string::npos) return "";
    return calls.substr(start, calls.find('\n', start) - start) + " ";
  }

  fs::path dir_;
};

TEST_F(SetupScript, WithoutMakeItInstallsMakeAndTheDoorsPackagesThenRunsTheTarget) {
  EXPECT_EQ(Run("run JOBS=2"), 0);
  const std::string calls = Calls();
  const std::string install = InstallLine(calls);
  EXPECT_NE(install.find(" make "), std::string::npos) << calls;
  EXPECT_NE(install.find(" cmake "), std::string::npos) << calls;
  EXPECT_EQ(install.find(" libgtest-dev"), std::string::npos) << calls;  // make test's own step installs those
  EXPECT_NE(calls.find("make run JOBS=2", calls.find("apt-get install")), std::string::npos) << calls;
}

TEST_F(SetupScript, WithMakeItOnlyRunsTheTarget) {
  Tool("make", "exit 3");
  EXPECT_EQ(Run("test"), 3);  // make's own status comes back
  EXPECT_EQ(Calls(), "make test\n");
}

TEST_F(SetupScript, AloneItInstallsWhatBothCommandsNeed) {
  EXPECT_EQ(Run(""), 0);
  const std::string calls = Calls();
  const std::string install = InstallLine(calls);
  EXPECT_NE(install.find(" make "), std::string::npos) << calls;
  EXPECT_NE(install.find(" libgtest-dev "), std::string::npos) << calls;
  EXPECT_EQ(calls.find("\nmake "), std::string::npos) << calls;
}

}  // namespace
