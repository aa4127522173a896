// check and repair on a messy list: what they report, what repair writes and
// what it keeps.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace {

namespace fs = std::filesystem;

// A list as hand editing leaves it: a quote inside a name, a long field,
// lower-case and stray attribute letters, text after the end, a blank line,
// duplicates written differently and a cut last line.
std::string MessyList() {
  return ListOf({MadeUpBoard("The Lighthouse", "555-201-4417"), MadeUpBoard("Copper Kettle", "555-318-0925")}) +
         "\"Joe's \"Best\" BBS\",\"555-111-2222\",\"2400\",\"Soft\",\"Town\",\"Joe\",\"NNY\",\"\",\"\";\r\n"  // 3
         "\r\n"                                                                                            // 4
         "\"THE LIGHT-HOUSE\",\"555-777-0001\",\"9600\",\"Harborlight\",\"Fairhaven\",\"Ann\",\"yxN\","
         "\"A description line that runs on well past the sixty characters a line holds\",\"\";junk\r\n"  // 5
         "\"Kettle Two\",\"555 318 0925\",\"9600\",\"Brassworks\",\"Bisbee\",\"Dell\",\"NNN\",\"\",\"\";\r\n"  // 6
         "\"Cut off\",\"555-1";                                                                                  // 7
}

TEST(ListCheck, ReportsEachProblemAtItsLineForPeopleAndScripts) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", MessyList());
  ToolRun text = RunListTool(dir, {"check"});
  EXPECT_EQ(text.status, 1) << text.err;
  for (const char* expected : {
           "VANTRELL.DAT:3: entry 3: the name ends at a double quote followed by",
           "    the door reads: \"Joe's \",\"st\",\"BS\",",
           "VANTRELL.DAT:4: a blank line; the door skips it",
           "VANTRELL.DAT:5: entry 4: CD-ROM is 'x', neither Y nor N; the door reads no",
           "VANTRELL.DAT:5: entry 4: the first description is 75 characters; the door keeps the first 60",
           "VANTRELL.DAT:5: entry 4: the door ignores what follows the line's closing \";: 'junk'",
           "VANTRELL.DAT:5: entry 4: probably the same board as entry 1 \"The Lighthouse\" (same name)",
           "VANTRELL.DAT:6: entry 5: BBS Number is not stored as 123-456-7890",
           "VANTRELL.DAT:6: entry 5: probably the same board as entry 2 \"Copper Kettle\" (same number)",
           "VANTRELL.DAT:7: entry 6: ends inside the number (the line is cut short)",
       })
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  ToolRun json = RunListTool(dir, {"check", "--json"});
  EXPECT_EQ(json.status, 1);
  nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["entries"], 6);
  int duplicates = 0;
  for (const auto& problem : report["problems"])
    if (problem["kind"] == "duplicate") {
      ++duplicates;
      EXPECT_EQ(problem["line"], problem["entry"] == 4 ? 5 : 6);
    }
  EXPECT_EQ(duplicates, 2);

  dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Night Owl")}));
  ToolRun clean = RunListTool(dir, {"check"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "1 entries, 0 problems\n");
}

TEST(ListRepair, WritesWhatTheDoorLoadsAndKeepsTheOldFileBesideIt) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", MessyList());
  const std::string before = MessyList();

  ToolRun dry = RunListTool(dir, {"repair", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), before);
  EXPECT_NE(dry.out.find("@@ line 4 @@\n-\n@@ line 5 @@\n-\"THE LIGHT-HOUSE\""), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("+\"Cut off\",\"555-1\",\"\",\"\",\"\",\"\",\"NNN\",\"\",\"\";\n"), std::string::npos);
  EXPECT_EQ(dry.out.find("@@ line 1 @@"), std::string::npos);

  ToolRun repair = RunListTool(dir, {"repair"});
  EXPECT_EQ(repair.status, 0) << repair.err;
  // Each line as the door reads it, worked out by hand from its way of
  // reading: fields end at any quote and the separators are skipped by
  // count (line 3), the blank line is skipped, attribute letters other than
  // Y and N are no, a description keeps 60 characters and what follows the
  // line's end is dropped (line 5), and a cut line keeps what it has.
  const std::string repaired =
      "\"The Lighthouse\",\"555-201-4417\",\"14400\",\"Harborlight\",\"Fairhaven, MA\",\"Margo Tellier\","
      "\"NNY\",\"Coastal weather\",\"\";\r\n"
      "\"Copper Kettle\",\"555-318-0925\",\"14400\",\"Harborlight\",\"Fairhaven, MA\",\"Margo Tellier\","
      "\"NNY\",\"Coastal weather\",\"\";\r\n"
      "\"Joe's \",\"st\",\"BS\",\"555-111-2222\",\"2400\",\"Soft\",\"NNN\",\"\",\"e\";\r\n"
      "\"THE LIGHT-HOUSE\",\"555-777-0001\",\"9600\",\"Harborlight\",\"Fairhaven\",\"Ann\",\"YNN\","
      "\"A description line that runs on well past the sixty characte\",\"\";\r\n"
      "\"Kettle Two\",\"555 318 0925\",\"9600\",\"Brassworks\",\"Bisbee\",\"Dell\",\"NNN\",\"\",\"\";\r\n"
      "\"Cut off\",\"555-1\",\"\",\"\",\"\",\"\",\"NNN\",\"\",\"\";\r\n";
  EXPECT_TRUE(e2e::SameBytes(dir.Read("VANTRELL.DAT"), repaired));
  std::vector<std::string> backups;
  for (const auto& file : fs::directory_iterator(dir.path()))
    if (file.path().filename().string().starts_with("VANTRELL.DAT.")) backups.push_back(file.path().string());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(FileText(backups[0]), before);
  EXPECT_NE(repair.out.find("the old file is " + backups[0].substr(dir.path().size() + 1)), std::string::npos)
      << repair.out;

  // Nothing the door misreads is left; the values and duplicates still are.
  nlohmann::json report = nlohmann::json::parse(RunListTool(dir, {"check", "--json"}).out);
  for (const auto& problem : report["problems"]) EXPECT_NE(problem["kind"], "format") << problem;
  ToolRun again = RunListTool(dir, {"repair"});
  EXPECT_EQ(again.out, "VANTRELL.DAT is in order: 6 entries, nothing to repair\n");
}

TEST(ListTool, UsageErrorsExitWith64AndFailuresWithTwoAndOneLine) {
  e2e::NodeDirectory dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"check"}, 2, "vantrell-list: cannot read VANTRELL.DAT: not found\n"},
      {{"check", "--bogus"}, 64, "vantrell-list: check: unknown option --bogus\n"},
      {{"check", "-f"}, 64, "vantrell-list: check: option -f needs a value\n"},
      {{"--bogus", "check"}, 64, "vantrell-list: unknown option --bogus\n"},
      {{"frobnicate"}, 64, "vantrell-list: unknown command 'frobnicate' (vantrell-list --help lists them)\n"},
      {{"remove"}, 64, "vantrell-list: remove: which entry? (vantrell-list remove N...)\n"},
      {{"remove", "1", "--wait", "soon"}, 64,
       "vantrell-list: --wait takes whole seconds from 0 to 86400, not 'soon'\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunListTool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, c.message);
  }
  dir.Write("other.dat", ListOf({MadeUpBoard("Night Owl")}));
  EXPECT_EQ(RunListTool(dir, {"check", "--file", "other.dat"}).status, 0);
  ToolRun help = RunListTool(dir, {"repair", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
}

}  // namespace
