// export: CSV, JSON and the web page, with code page 437 shown as Unicode and
// the page opened in a real browser.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "app/entry_tail.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace {

namespace fs = std::filesystem;

// Boards whose typed texts hold markup, quotes, a comma and code page 437.
std::string TrickyList() {
  BbsEntry script = MadeUpBoard("<script>x()</script>", "555-000-1111");
  script.Speed = "300";
  script.Software = "A&B <Soft>";
  script.Sysop = "O'Neil";
  script.Description1 = "<img src=x onerror=x()>";
  BbsEntry cafe = MadeUpBoard("Caf\x82 \xB0\xB1\xB2", "555-000-2222");
  cafe.Speed = "28800";
  cafe.Pay = true;
  cafe.Description2 = "second, line";
  // A tail with every value the columns carry; and one with an address a
  // hand-edited file may hold, which the page shows as text only.
  SetTailObject(cafe, EntryObject::parse(R"({"service":[{"protocol":"telnet","address":"cafe.example.org",
      "port":2323},{"protocol":"ssh","address":"2001:db8::1","port":2222}],"web_site":"http://cafe.example.org/?a=1&b=2",
      "first_online":"1994-03-12T00:00:00.000Z","terminal":{"nodes":4}})"));
  SetTailObject(script, EntryObject::parse(R"({"service":[{"protocol":"telnet","address":"x\"><b>y</b>"}]})"));
  return ListOf({MadeUpBoard("Night Owl"), script, cafe});
}

TEST(ListExport, CsvAndJsonHoldEveryFieldAsUtf8) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", TrickyList());
  ToolRun csv = RunListTool(dir, {"export", "--format", "csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(csv.out.find("\r\n\"Caf")),
            "\r\n\"Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\",\"555-000-2222\",\"28800\",\"Harborlight\","
            "\"Fairhaven, MA\",\"Margo Tellier\",\"Y\",\"N\",\"Y\",\"Coastal weather\",\"second, line\","
            "\"cafe.example.org:2323\",\"[2001:db8::1]:2222\",\"http://cafe.example.org/?a=1&b=2\",\"1994\",\"4\"\r\n");
  EXPECT_TRUE(csv.out.starts_with("\"name\",\"number\",\"speed\",\"software\",\"location\",\"sysop\",\"pay\","
                                  "\"cdrom\",\"networks\",\"description1\",\"description2\",\"telnet\",\"ssh\","
                                  "\"web\",\"since\",\"nodes\"\r\n"));

  ToolRun json = RunListTool(dir, {"export", "--format", "json", "-o", "list.json"});
  EXPECT_EQ(json.status, 0) << json.err;
  nlohmann::json list = nlohmann::json::parse(*dir.Read("list.json"));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["name"], "Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93");
  EXPECT_EQ(list[1]["software"], "A&B <Soft>");
  EXPECT_EQ(list[2]["pay"], true);
  EXPECT_EQ(list[2]["cdrom"], false);
  EXPECT_EQ(list[2]["telnet"], "cafe.example.org:2323");
  EXPECT_EQ(list[2]["nodes"], "4");
  // A board without a tail has the columns of old only.
  EXPECT_EQ(list[0].size(), 11u);

  ToolRun bad = RunListTool(dir, {"export", "--format", "xml"});
  EXPECT_EQ(bad.status, 64);
  EXPECT_TRUE(bad.err.starts_with("vantrell-list: export: --format takes csv, json, html, ")) << bad.err;
}

TEST(ListExport, ThePageEscapesEveryTypedText) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", TrickyList());
  ToolRun html = RunListTool(dir, {"export", "--format", "html", "--title", "Boards <b>&</b>"});
  EXPECT_EQ(html.status, 0) << html.err;
  const std::string& page = html.out;
  for (const char* expected :
       {"<td>&lt;script&gt;x()&lt;/script&gt;</td>", "<td>A&amp;B &lt;Soft&gt;</td>", "<td>O&#39;Neil</td>",
        "<td>&lt;img src=x onerror=x()&gt;</td>", "<title>Boards &lt;b&gt;&amp;&lt;/b&gt;</title>",
        "<td>Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93</td>", "<td>Coastal weather<br>second, line</td>"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  // One script, the page's own, and nothing fetched from anywhere.
  int scripts = 0;
  for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(page.find("src=\""), std::string::npos);
  // One link, the telnet address the form takes; the other shown as text.
  EXPECT_NE(page.find("<td><a href=\"telnet://cafe.example.org:2323\">cafe.example.org:2323</a></td>"
                      "<td>[2001:db8::1]:2222</td><td>http://cafe.example.org/?a=1&amp;b=2</td><td>1994</td><td>4</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td>x&quot;&gt;&lt;b&gt;y&lt;/b&gt;</td>"), std::string::npos);
  EXPECT_EQ(page.find("href="), page.rfind("href="));
}

// Debian's chromium, wherever PATH finds it; empty when there is none.
std::string Chromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / "chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// The page as the browser builds it once its script has run.
std::string BrowserDom(const e2e::NodeDirectory& dir, const std::string& url) {
  std::vector<std::string> args = {Chromium(), "--headless", "--disable-gpu", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync", "--no-first-run",
                                   "--user-data-dir=" + dir.root() + "/browser-profile"};
  // Chromium starts as root only without its sandbox; a sysop's user keeps it.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("--dump-dom");
  args.push_back(url);
  std::string command;
  for (const std::string& arg : args) command += "'" + arg + "' ";
  command += "2>/dev/null";
  std::string dom;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) dom.append(buffer, got);
    pclose(pipe);
  }
  return dom;
}

TEST(ListExport, ThePageShowsMarkupAsTextAndSortsInTheBrowser) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps peers)";
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", TrickyList());
  ASSERT_EQ(RunListTool(dir, {"export", "--format", "html", "-o", "list.html"}).status, 0);
  const std::string url = "file://" + dir.File("list.html");

  std::string dom = BrowserDom(dir, url);
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>&lt;script&gt;x()&lt;/script&gt;</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td>&lt;img src=x onerror=x()&gt;</td>"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_NE(dom.find("<td>Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93</td>"), std::string::npos);

  // The rows' names in the order the page shows them.
  auto names = [](const std::string& page) {
    std::vector<std::string> found;
    const std::regex row("<tr data-order=\"\\d+\"><td>([^<]*)</td>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
      found.push_back((*it)[1]);
    return found;
  };
  const std::string cafe = "Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93";
  const std::string script = "&lt;script&gt;x()&lt;/script&gt;";
  EXPECT_EQ(names(dom), (std::vector<std::string>{"Night Owl", script, cafe}));
  EXPECT_EQ(names(BrowserDom(dir, url + "#sort=-speed")), (std::vector<std::string>{cafe, "Night Owl", script}));
  EXPECT_EQ(names(BrowserDom(dir, url + "#sort=name")), (std::vector<std::string>{script, cafe, "Night Owl"}));
}

}  // namespace
