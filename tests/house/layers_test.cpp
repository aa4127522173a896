// The folders' include rule: a file includes only headers of its own folder
// and of the folders below it, a header named *_internal.h only from its own
// folder, and only platform/ includes the system's terminal, file, socket,
// polling and signal headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Which product folders each folder may include, beside itself. tools/<name>
// stands for every program folder beside the door.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"session", {"platform"}},
    {"exitinfo", {"session", "platform"}},
    {"msgbase", {"session", "platform"}},
    {"probe", {"session", "platform"}},
    {"console", {"exitinfo", "session", "platform"}},
    {"lifecycle", {"console", "exitinfo", "msgbase", "session", "platform"}},
    {"app", {"lifecycle", "console", "exitinfo", "msgbase", "session", "platform"}},
    {"exchange", {"app", "lifecycle", "console", "exitinfo", "msgbase", "session", "platform"}},
    {"tools", {"exchange", "app", "lifecycle", "console", "exitinfo", "msgbase", "probe", "session", "platform"}},
};

// System headers that belong to the Linux side only.
const std::set<std::string> kPlatformOnly = {
    "termios.h", "fcntl.h", "unistd.h", "poll.h", "signal.h", "sys/socket.h", "sys/un.h",
    "netinet/in.h", "arpa/inet.h", "netdb.h", "sys/ioctl.h", "sys/stat.h", "sys/file.h",
    "sys/wait.h", "sys/select.h", "sys/epoll.h", "pty.h", "dirent.h", "sys/utsname.h"};

// The folder a header or source belongs to: its first path component, or
// "tools" for anything under tools/.
std::string FolderOf(const std::string& relative) {
  return relative.substr(0, relative.find('/'));
}

// A header kept for its own folder (the console's process-wide local screen).
bool IsInternal(const std::string& header) {
  return header.ends_with("_internal.h");
}

struct Finding {
  std::string file;
  int line;
  std::string include;
};

// Every include in the product folders that breaks the rule.
std::vector<Finding> Violations() {
  const fs::path root = VANTRELL_SOURCE_DIR;
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  const std::regex angled(R"re(^\s*#\s*include\s*<([^>]+)>)re");
  std::vector<Finding> found;
  for (const auto& [folder, allowed] : kMayInclude) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string relative = fs::relative(entry.path(), root).string();
      // A program beside the door is a folder of its own under tools/.
      const std::string own = folder == "tools" ? relative.substr(0, relative.find('/', 6)) : folder;
      std::ifstream in(entry.path());
      std::string text;
      for (int number = 1; std::getline(in, text); ++number) {
        std::smatch match;
        if (std::regex_search(text, match, quoted)) {
          const std::string target = match[1];
          const std::string target_folder = FolderOf(target);
          if (target.rfind(own + "/", 0) == 0) continue;
          if (target_folder == "tools" || !allowed.contains(target_folder) || IsInternal(target))
            found.push_back({relative, number, target});
        } else if (std::regex_search(text, match, angled)) {
          if (folder != "platform" && kPlatformOnly.contains(match[1]))
            found.push_back({relative, number, "<" + std::string(match[1]) + ">"});
        }
      }
    }
  }
  return found;
}

// Every opening of a C++17 nested namespace with an inline part: code
// navigation tools (Universal Ctags, cscope) list no definition inside one.
std::vector<Finding> NestedInlineNamespaces() {
  const fs::path root = VANTRELL_SOURCE_DIR;
  const std::regex nested(R"re(^\s*namespace\s+\w+::)re");
  std::vector<Finding> found;
  for (const char* top : {"platform", "session", "exitinfo", "msgbase", "probe", "console", "lifecycle", "app",
                          "exchange", "tools", "tests", "fuzz", "bench"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int number = 1; std::getline(in, text); ++number)
        if (std::regex_search(text, nested)) found.push_back({fs::relative(entry.path(), root).string(), number, text});
    }
  }
  return found;
}

TEST(Layers, NamespacesOpenOneNameAtATime) {
  const std::vector<Finding> found = NestedInlineNamespaces();
  for (const Finding& f : found) ADD_FAILURE() << f.file << ":" << f.line << " opens " << f.include;
  EXPECT_TRUE(found.empty());
}

TEST(Layers, NoFileIncludesAFolderAboveItsOwn) {
  const std::vector<Finding> found = Violations();
  for (const Finding& f : found) ADD_FAILURE() << f.file << ":" << f.line << " includes " << f.include;
  EXPECT_TRUE(found.empty());
}

}  // namespace
