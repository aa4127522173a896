// The Debian package of this build, made by CPack from the install rules and
// read back with dpkg-deb: every program, manual page, example and document
// in its place with Debian's modes and nothing else, and control fields that
// name the door's own version and dependencies read from the programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int code;
  std::string output;
};

// Runs a shell command; its standard output and exit status.
CommandRun Shell(const std::string& command) {
  CommandRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<std::string> Words(const std::string& list, char separator) {
  std::vector<std::string> words;
  std::stringstream in(list);
  for (std::string word; std::getline(in, word, separator);)
    if (!word.empty()) words.push_back(word);
  return words;
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "file"})
      if (Shell(std::string("command -v ") + tool + " >/dev/null").code != 0) {
        missing_ = std::string(tool) + " is not installed (scripts/install-deps deb)";
        return;
      }
    char pattern[] = "/tmp/vantrell-package-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    directory_ = pattern;
    // Each test of the suite packs the build in a process of its own; cpack
    // first makes the build's preinstall step, which two at once must not do.
    CommandRun made = Shell("flock '" VANTRELL_BUILD_DIR "/package-test.lock' cpack -G DEB --config '" VANTRELL_BUILD_DIR
                            "/CPackConfig.cmake' -B '" + directory_ + "' 2>&1");
    made_ = made.output;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_))
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
  }
  static void TearDownTestSuite() {
    if (!directory_.empty()) fs::remove_all(directory_);
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    ASSERT_FALSE(deb_.empty()) << "cpack made no package:\n" << made_;
  }

  static std::string Field(const std::string& name) {
    return Trimmed(Shell("dpkg-deb --field '" + deb_ + "' " + name).output);
  }

  static inline std::string missing_, directory_, made_, deb_;
};

TEST_F(Package, HoldsEveryInstalledFileInItsPlaceWithDebiansModes) {
  // What the install rules promise, from the source tree and the build.
  std::map<std::string, std::string> expected;  // path -> mode and owner
  const std::string file = "-rw-r--r-- root/root";
  const std::string program = "-rwxr-xr-x root/root";
  for (const std::string& name : Words(VANTRELL_PROGRAMS, ' ')) expected["./usr/bin/" + name] = program;
  for (const fs::directory_entry& page : fs::directory_iterator(fs::path(VANTRELL_SOURCE_DIR) / "doc")) {
    std::string name = page.path().filename().string();
    if (std::regex_match(name, std::regex(R"(.+\.[1-8])")))
      expected["./usr/share/man/man" + name.substr(name.size() - 1) + "/" + name + ".gz"] = file;
  }
  for (const char* doc : {"README.md", "copyright", "changelog.gz"}) expected["./usr/share/doc/vantrell/" + std::string(doc)] = file;
  expected["./usr/share/lintian/overrides/vantrell"] = file;
  const fs::path examples = fs::path(VANTRELL_SOURCE_DIR) / "example";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(examples)) {
    if (!entry.is_regular_file()) continue;
    bool executable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    expected["./usr/share/doc/vantrell/examples/" + fs::relative(entry.path(), examples).string()] =
        executable ? program : file;
  }

  std::map<std::string, std::string> packed;
  CommandRun contents = Shell("dpkg-deb --contents '" + deb_ + "'");
  ASSERT_EQ(contents.code, 0);
  const std::regex line(R"((\S+) (\S+) +\d+ \S+ \S+ (\S+))");
  for (const std::string& row : Words(contents.output, '\n')) {
    std::smatch part;
    ASSERT_TRUE(std::regex_match(row, part, line)) << row;
    if (part[1].str().front() == 'd') {
      EXPECT_EQ(part[1].str() + " " + part[2].str(), "drwxr-xr-x root/root") << part[3];
      continue;
    }
    packed[part[3]] = part[1].str() + " " + part[2].str();
  }
  EXPECT_EQ(packed, expected);
}

TEST_F(Package, ControlFieldsChangelogAndPagesNameTheDoorsVersionAndItsLibraries) {
  const std::string version = Field("Version");
  CommandRun door = Shell("'" VANTRELL_BINARY "' --version");
  ASSERT_EQ(door.code, 0);
  EXPECT_EQ(door.output, "vantrell " + version + "\n");
  EXPECT_EQ(Field("Package"), "vantrell");
  EXPECT_EQ(Field("Architecture"), Trimmed(Shell("dpkg --print-architecture").output));
  EXPECT_EQ(deb_, directory_ + "/vantrell_" + version + "_" + Field("Architecture") + ".deb");
  EXPECT_EQ(Field("Section"), "comm");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_TRUE(std::regex_match(Field("Maintainer"), std::regex(R"(.+ <[^@ ]+@[^@ ]+>)"))) << Field("Maintainer");
  EXPECT_EQ(Words(Field("Description"), '\n').front(), "BBS door keeping a shared list of BBSes");
  EXPECT_GT(Words(Field("Description"), '\n').size(), 3u);

  // dpkg-shlibdeps's reading of the programs: the C and C++ runtimes and
  // the CSV library the list tool links, each with a lowest version.
  std::vector<std::string> depends = Words(Field("Depends"), ',');
  for (const std::string library : {"libc6", "libstdc++6", "libcsv3"}) {
    bool found = false;
    for (const std::string& item : depends)
      found = found || std::regex_match(item, std::regex(R"( ?([^ ]+) \(>= [^)]+\))")) &&
                           item.find(library + " (") <= 1;
    EXPECT_TRUE(found) << library << " missing from Depends: " << Field("Depends");
  }

  // The changelog's entry and the manual pages' titles name the same version.
  CommandRun changelog = Shell("dpkg-deb --fsys-tarfile '" + deb_ +
                             "' | tar -xO ./usr/share/doc/vantrell/changelog.gz | gzip -dc | head -n 1");
  EXPECT_EQ(changelog.output, "vantrell (" + version + ") unstable; urgency=medium\n");
  for (const fs::directory_entry& page : fs::directory_iterator(fs::path(VANTRELL_SOURCE_DIR) / "doc")) {
    CommandRun title = Shell("grep -m 1 '^\\.TH' '" + page.path().string() + "'");
    EXPECT_NE(title.output.find("\"vantrell " + version + "\""), std::string::npos)
        << page.path().filename() << ": " << title.output;
  }
}

}  // namespace
