// The README's package table tells what the two commands install: every
// package of scripts/install-deps's lists stands in its row of purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadmePackages, EveryListOfTheScriptIsInTheReadmesTable) {
  const std::string script = ReadSource("scripts/install-deps");
  const std::string readme = ReadSource("README.md");
  // The table's rows: "| for what | `packages` |".
  const std::regex row(R"(\n\| [^|\n]+ \| `([a-z0-9 .+-]+)` \|)");
  std::vector<std::string> rows;
  for (std::sregex_iterator it(readme.begin(), readme.end(), row), end; it != end; ++it) rows.push_back((*it)[1]);

  const std::regex list(R"re(\n([a-z]+)="([^"]+)")re");
  int lists = 0;
  for (std::sregex_iterator it(script.begin(), script.end(), list), end; it != end; ++it, ++lists) {
    const std::string purpose = (*it)[1];
    const std::string packages = (*it)[2];
    SCOPED_TRACE(purpose);
    if (packages.empty()) continue;
    EXPECT_TRUE(std::find(rows.begin(), rows.end(), packages) != rows.end())
        << "README.md has no row `" << packages << "`";
  }
  EXPECT_GE(lists, 5);
}

}  // namespace
