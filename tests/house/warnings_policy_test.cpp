// Warnings are errors only in the builds the project checks itself with: a
// packager's or user's configuration (another build type, flags of their
// own, another compiler) compiles the same code without -Werror. Each case
// configures the source tree afresh and reads the compile commands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Configuration {
  const char* name;
  const char* environment;  // before cmake, e.g. CXXFLAGS=-O3
  const char* settings;     // cache settings
  bool werror;
};

void PrintTo(const Configuration& c, std::ostream* out) { *out << c.name; }

// Whether this machine has the compiler a case names.
bool Has(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether CMake's default compiler here is g++ 12, the one the developers' builds check with.
bool DefaultIsGcc12() {
  return std::system("c++ -v 2>&1 | grep -q '^gcc version 12\\.'") == 0;
}

class WarningsPolicy : public testing::TestWithParam<Configuration> {};

TEST_P(WarningsPolicy, WerrorOnlyWhereTheProjectChecksItself) {
  const Configuration& c = GetParam();
  if (std::string(c.settings).find("clang++-16") != std::string::npos && !Has("clang++-16"))
    GTEST_SKIP() << "clang++-16 is not installed (scripts/install-deps fuzz)";
  if (c.werror && std::string(c.settings).find("VANTRELL_WERROR=ON") == std::string::npos && !DefaultIsGcc12())
    GTEST_SKIP() << "the default compiler is not g++ 12, so no build here is a developers' build";
  char pattern[] = "/tmp/vantrell-warnings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path build = pattern;
  const std::string command = std::string("env -u CXXFLAGS -u CXX ") + c.environment + " cmake -S '" +
                              VANTRELL_SOURCE_DIR + "' -B '" + build.string() + "' -DBUILD_TESTING=OFF " +
                              c.settings + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(build / "compile_commands.json");
  std::stringstream commands;
  commands << in.rdbuf();
  std::filesystem::remove_all(build);

  // The door's main is compiled with the project's warnings in every case.
  const std::regex door(R"re("command": "([^"]*/app/main\.cpp)")re");
  std::smatch found;
  const std::string text = commands.str();
  ASSERT_TRUE(std::regex_search(text, found, door));
  const std::string line = found[1];
  EXPECT_NE(line.find(" -Wall "), std::string::npos) << line;
  EXPECT_EQ(line.find(" -Werror ") != std::string::npos, c.werror) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, WarningsPolicy,
    testing::Values(Configuration{"Developers", "", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", true},
                    Configuration{"Sanitizers", "", "-DCMAKE_BUILD_TYPE=Debug -DVANTRELL_SANITIZE=ON", true},
                    Configuration{"Release", "", "-DCMAKE_BUILD_TYPE=Release", false},
                    Configuration{"NoBuildType", "", "", false},
                    Configuration{"OwnFlags", "CXXFLAGS=-O3", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", false},
                    Configuration{"Clang", "", "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16", false},
                    Configuration{"ReleaseForced", "", "-DCMAKE_BUILD_TYPE=Release -DVANTRELL_WERROR=ON", true},
                    Configuration{"DevelopersRefused", "", "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELL_WERROR=OFF",
                                  false}),
    [](const testing::TestParamInfo<Configuration>& info) { return std::string(info.param.name); });

}  // namespace
