// The sample files a sysop starts from work with the door as shipped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/bbs_list.h"
#include "console/display_file.h"
#include "platform/files.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace {

// The closing slash is needed, because file names are appended to this path directly.
const std::string kExample = VANTRELL_SOURCE_DIR "/example/";

// Uses EXPECT because gtest's ASSERT macros cannot return from a function that gives a value.
// After a failed read the caller goes on with whatever contents there are.
std::string ExampleFile(const std::string& name) {
  std::string contents;
  EXPECT_EQ(ReadWholeFile(kExample + name, &contents), 0) << name;
  return contents;
}

// The break matters as much as the failure report: with npos as the end, start would wrap round to
// 1 and the loop would never finish.
std::vector<std::string> Lines(const std::string& contents) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(contents.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class ExampleScreens : public ConsoleTest {
 protected:
  // The session values must be in place before ShowFile, since the screen fills in the caller's
  // name from them. The name is set in capitals, yet the menu test expects it in mixed case.
  void Show(const char* name) {
    harness.LocalOnly(DisplayMode::Color);
    Session.StatusLineOn = true;
    Session.UseExitInfo = true;
    Session.ExitPath = kExample;
    Session.UserName = "MARGO TELLIER";
    ShowFile(name, kExample);
  }
  // Rows and columns count from 1, and the check runs from the given column to the right edge at
  // 80.
  bool Blank(int row, int from_column) {
    for (int column = from_column; column <= 80; ++column)
      if (harness.CharAt(row, column) != ' ') return false;
    return true;
  }
};

// Writing all parsed entries again must give the file's exact bytes, so a line the parser skipped
// or changed shows up as a difference.
TEST(ExampleFiles, TheListHoldsADozenBoardsInTheExactFormat) {
  std::string contents = ExampleFile("VANTRELL.DAT");
  std::vector<BbsEntry> entries = ParseBbsList(contents, 1000);
  EXPECT_GE(entries.size(), 12u);
  std::string written;
  for (const BbsEntry& entry : entries) {
    written += FormatBbsLine(entry);
    EXPECT_FALSE(entry.Name.empty());
  }
  EXPECT_EQ(written, contents);
}

TEST(ExampleFiles, TheConfigurationUsesEveryKeywordAndEndsItsTemplate) {
  std::vector<std::string> lines = Lines(ExampleFile("VANTRELL.CFG"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 2), "1;");
  EXPECT_EQ(lines[2].substr(0, 8), "msgbase;");
  std::string tmpl;
  std::size_t end = 3;
  // The template starts on the fourth line and ends at the first line that begins with two double
  // quotes. If none does, end reaches the number of lines, which the check after the loop reports.
  for (; end < lines.size() && lines[end].rfind("\"\"", 0) != 0; ++end) {
    EXPECT_EQ(lines[end][0], '"') << lines[end];
    tmpl += lines[end];
  }
  EXPECT_LT(end, lines.size()) << "no line of two double quotes";
  for (const char* keyword : {"%NEWBBS%", "%PHONENUM%", "%SPEED%", "%SOFTWARE%", "%LOCATION%", "%SYSOP%", "%BBS%",
                              "%DATE%", "%DESCRIPTION1%", "%DESCRIPTION2%"})
    EXPECT_NE(tmpl.find(keyword), std::string::npos) << keyword;
}

TEST(ExampleFiles, TheDropFileIsALocalCallAndTheExitInfoAFullRecord) {
  std::vector<std::string> lines = Lines(ExampleFile("DOOR.SYS"));
  ASSERT_GE(lines.size(), 21u);
  EXPECT_EQ(lines[0], "COM0:");
  EXPECT_EQ(SizeOfFile(kExample + "EXITINFO.BBS"), static_cast<std::int64_t>(kExitInfoRA200Size));
}

// The prompts of Find and Search draw over rows 15 to 18 from column 40, so art placed there would
// be overwritten. An empty row 1 would mean the picture was too tall and its top had scrolled
// away.
TEST_F(ExampleScreens, TheMenuOffersFiveKeysAndLeavesThePromptAreaFree) {
  Show("menu.ans");
  const std::string screen = harness.Screen();
  for (const char* key : {"[L]", "[F]", "[S]", "[A]", "[Q]"}) EXPECT_NE(screen.find(key), std::string::npos) << key;
  for (int row = 15; row <= 18; ++row) EXPECT_TRUE(Blank(row, 40)) << "row " << row;
  EXPECT_NE(harness.RowText(1), "") << "the menu scrolled";
  EXPECT_LE(harness.Cursor().row, 23);
  EXPECT_NE(screen.find("Margo Tellier"), std::string::npos);
}

// Find draws its details on rows 13 to 21 and leaves the cursor on row 22, so the title art must
// stay above them.
TEST_F(ExampleScreens, TheTitleLeavesTheDetailRowsFree) {
  Show("vantrell.ans");
  EXPECT_NE(harness.RowText(1), "") << "the title scrolled";
  for (int row = 13; row <= 22; ++row) EXPECT_TRUE(Blank(row, 1)) << "row " << row;
}

}  // namespace
