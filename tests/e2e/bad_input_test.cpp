// Bad input from outside, each through the real door: damaged drop files,
// list files, configuration and display files, EXITINFO.BBS of no known
// size, and a caller flooding the line. The door never crashes or hangs, ends
// with a documented exit code, and leaves every shared file either as it was
// or validly updated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace e2e {
namespace {

// Reproducible noise: the same bytes on every run.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// The first count CR LF lines of a text.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// Every line of a list file in the canonical form: nine quoted fields.
::testing::AssertionResult WellFormedList(const std::string& file) {
  static const std::regex line(R"("[^"\r\n]*"(,"[^"\r\n]*"){8};)");
  std::istringstream lines(file);
  std::string text;
  int number = 0;
  while (std::getline(lines, text)) {
    ++number;
    if (text.empty() || text.back() != '\r' || !std::regex_match(text.substr(0, text.size() - 1), line))
      return ::testing::AssertionFailure() << "line " << number << " is damaged: " << Printable(text);
  }
  if (!file.empty() && file.back() != '\n') return ::testing::AssertionFailure() << "no line end at the end";
  return ::testing::AssertionSuccess();
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareNode(node);
    list = *node.Read("VANTRELL.DAT");
    base = hudson_test::SnapshotBase(node.File("msgbase"));
  }
  // The host's EXITINFO.BBS is back and nothing shared was touched.
  void ExpectFilesAsFound() {
    EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), QuickBbs276ExitInfoAfterRun()));
    EXPECT_FALSE(node.Exists("EXITINFO.276"));
    EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
    EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
  }
  // From the menu: Q ends the door normally.
  void QuitFromTheMenu(DoorProcess& door) {
    door.Send("q");
    ASSERT_TRUE(door.WaitFor("Returning to Bbs"));
    EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();
    EXPECT_EQ(ErrorLogReasons(node), std::vector<std::string>{});
    EXPECT_EQ(door.StandardError(), "");
  }
  NodeDirectory node;
  std::string list;
  std::map<std::string, std::string> base;
};

// A drop file that gives no clean minutes line: no time left, exit code 2 at
// the first tick, before anything reaches the caller.
struct DropFileCase {
  const char* name;
  std::string contents;
};
void PrintTo(const DropFileCase& c, std::ostream* out) { *out << c.name; }

class DamagedDropFile : public BadInput, public ::testing::WithParamInterface<DropFileCase> {};

INSTANTIATE_TEST_SUITE_P(DropFiles, DamagedDropFile,
                         ::testing::Values(DropFileCase{"RandomBytes", Noise(3000, 7)},
                                           DropFileCase{"ZeroLength", ""},
                                           DropFileCase{"OnlyLineEnds", std::string(40, '\n')},
                                           DropFileCase{"TwelveLines", FirstLines(GapDoorSys(), 12)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DamagedDropFile, EndsAsAMissingOneAndChangesNothing) {
  node.Write("DOOR.SYS", GetParam().contents);
  DoorProcess door(node, CallerOptions(node));
  EXPECT_EQ(door.WaitExit(), 4) << door.StandardError();
  std::vector<std::string> reasons = ErrorLogReasons(node);
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_TRUE(reasons[0].starts_with("Cannot Read Door.Sys ")) << reasons[0];
  EXPECT_EQ(reasons[1], "Cannot Find Door.Sys");
  ExpectFilesAsFound();
  EXPECT_EQ(door.StandardError(), "");
}

// A RemoteAccess 1.11 host that knows no name for the caller leaves line 1
// empty: the file is whole, and the caller is served.
TEST_F(BadInput, RemoteAccess111DoorSysWithAnEmptyNameServesTheCaller) {
  node.Write("DOOR.SYS", "\r\n1\r\n38400\r\n60\r\nG\r\n\r\n");
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  QuitFromTheMenu(door);
  ExpectFilesAsFound();
}

TEST_F(BadInput, DropFileWithLinesOfTwoThousandCharactersStillServesTheCaller) {
  std::string contents;
  for (int line = 1; line <= 21; ++line) {
    const std::string value = line == 1    ? "COM1:" + std::string(1995, 'x')
                              : line == 15 ? "100"
                              : line == 19 ? "60"
                              : line == 20 ? "GR" + std::string(1998, 'R')
                                           : std::string(2000, static_cast<char>('a' + line));
    contents += value + "\r\n";
  }
  node.Write("DOOR.SYS", contents);
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  QuitFromTheMenu(door);
  ExpectFilesAsFound();
}

TEST_F(BadInput, ConfigurationWithoutSemicolonsIsReadLineByLine) {
  std::string config = *node.Read("VANTRELL.CFG");
  node.Write("VANTRELL.CFG", "1\r\n.\r\nmsgbase\r\n" + config.substr(config.find("\r\n\"") + 2));
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  QuitFromTheMenu(door);
  // Board 1 was read: the host's record was converted and is back.
  ExpectFilesAsFound();
}

TEST_F(BadInput, DisplayFilesWithCodesCutOffAtTheLineEnds) {
  const std::string cut_lines =
      "Menu under test\x06\r\n"
      "Second line\x0b\r\n"
      "Third line\x0b[\r\n"
      "Fourth line\x0b[4\r\n"
      "Fifth line\x1b[\r\n"
      "Sixth line\x1b[12;\r\n"
      "Seventh line\x0b]49\r\n"
      "Eighth line\x0b]\r\n"
      "Last line\x06";  // and no line end at the end of the file
  node.Write("menu.ans", cut_lines);
  node.Write("vantrell.ans", "Title\x0b\r\nSubtitle\x1b[1;3");
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("C");
  ASSERT_TRUE(door.WaitFor("Title"));
  ASSERT_TRUE(door.WaitFor("Subtitle"));
  for (const char* text : {"Menu under test", "Second line", "Third line", "Fourth line", "Fifth line",
                           "Sixth line", "Seventh line", "Eighth line", "Last line"})
    ASSERT_TRUE(door.WaitFor(text));
  door.Send("L");  // the menu still takes its keys, and comes back
  for (int page = 1; page <= 2; ++page) {
    ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue"));
    door.Send("\r");
  }
  ASSERT_TRUE(door.WaitFor("Last line"));
  QuitFromTheMenu(door);
  ExpectFilesAsFound();
}

TEST_F(BadInput, DamagedListLinesAreRewrittenWellFormedWhenAnEntryIsAdded) {
  const Board first = {"First Board", "555-100-0001", "2400", "Alpha", "Here", "Ann"};
  const Board last = {"Last Board", "555-100-0002", "9600", "Omega", "There", "Bob", "YNY"};
  std::string damaged = BoardLine(first);
  damaged += "\"No closing quote,\"555\r\n";
  damaged += "\r\n";
  damaged += "\"\"\r\n";
  damaged += "   \"blanks\" , \"around\" ;\r\n";
  std::string garbage = Noise(700, 11);
  for (char& c : garbage)
    if (c == '\x1a') c = 'z';  // a Ctrl-Z at a line start would end the file by design
  damaged += garbage + "\r\n";
  damaged += BoardLine(last);
  node.Write("VANTRELL.DAT", damaged);

  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("L");
  ASSERT_TRUE(door.WaitFor("Press <ENTER> to continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  door.Send("A");
  for (const auto& [prompt, typed] : std::vector<std::pair<std::string, std::string>>{
           {"Name of BBS: ", "Added Board\r"}, {"Modem Speed: ", "14400\r"}, {"BBS Number:  ", "5552223333"},
           {"Software:    ", "Gamma\r"},       {"Location:    ", "Anywhere\r"}, {"Sysop:       ", "Cy\r"},
           {"Enter two lines of description", "\r\r"}, {"Pay ", "n"}, {"CD-ROM ", "n"},
           {"Message Networks ", "n"}, {"(Y/n) ", "y"}, {"(Y/n) ", "n"}}) {
    ASSERT_TRUE(door.WaitFor(prompt));
    door.Send(typed);
  }
  QuitFromTheMenu(door);

  const std::string saved = *node.Read("VANTRELL.DAT");
  EXPECT_TRUE(WellFormedList(saved));
  EXPECT_TRUE(saved.starts_with(BoardLine(first))) << Printable(saved);
  const std::string added = BoardLine({"Added Board", "555-222-3333", "14400", "Gamma", "Anywhere", "Cy"});
  EXPECT_TRUE(saved.ends_with(BoardLine(last) + added)) << Printable(saved);
}

// One byte short of each layout is no layout: nothing is converted, and the
// display file's read of the record ends the door with run-time error 100.
class ShortExitInfo : public BadInput, public ::testing::WithParamInterface<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Sizes, ShortExitInfo, ::testing::Values(643, 701, 902, 1492, 2362));

TEST_P(ShortExitInfo, EndsWithReadErrorAndLeavesTheRecordAlone) {
  const std::string record = PatternRecord(GetParam());
  node.Write("EXITINFO.BBS", record);
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(door.WaitFor("Select: "));
  door.Send("C");
  EXPECT_EQ(door.WaitExit(), 100) << door.StandardError();
  EXPECT_TRUE(SameBytes(node.Read("EXITINFO.BBS"), record));
  for (const char* backup : {"EXITINFO.110", "EXITINFO.275", "EXITINFO.276", "EXITINFO.280", "EXITINFO.117"})
    EXPECT_FALSE(node.Exists(backup)) << backup;
  const std::string log = node.Read("Vant01.LOG").value_or("");
  EXPECT_NE(log.find("   Error : 100 ("), std::string::npos) << log;
  EXPECT_NE(log.find("   I/O ERROR : Disk read error, read past eof on Typed File\r\n"), std::string::npos) << log;
  EXPECT_EQ(node.Read("VANTRELL.DAT"), list);
  EXPECT_EQ(hudson_test::SnapshotBase(node.File("msgbase")), base);
  EXPECT_EQ(door.StandardError(), "");
}

// What a flooding caller sends: noise, telnet negotiation and subnegotiation,
// and the terminal's escape sequences, without any of the menu's letters.
std::string Flood() {
  std::string flood;
  const std::string commands[] = {"\xff\xfb\x01", "\xff\xfd\x03", "\xff\xfa\x18\x01\xff\xf0", "\xff\xff",
                                  "\x1b[B", "\x1b[2J", "\x1b[6n", "\x1bOP", "\x1b[1;5H", "\r\n", std::string("\r\0", 2)};
  std::string noise = Noise(64 * 1024, 3);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    if (i % 97 == 0) flood += commands[(i / 97) % std::size(commands)];
    flood += noise[i];
  }
  // A caller's keys arrive as sent: the A of a cursor-up sequence is the Add
  // command, so the menu's letters stay out.
  std::erase_if(flood, [](char c) { return std::string_view("AFLQSafqls").find(c) != std::string_view::npos; });
  return flood;
}

TEST_F(BadInput, FloodAtTheMenuIsIgnoredOnEachLine) {
  struct Line {
    const char* name;
    CallerLine line;
    bool telnet;
  };
  for (const Line& line : {Line{"socket", CallerLine::Socket, false}, Line{"pty", CallerLine::Pty, false},
                           Line{"telnet socket", CallerLine::Socket, true}}) {
    SCOPED_TRACE(line.name);
    DoorOptions options = CallerOptions(node, line.line);
    if (line.telnet) options.environment.emplace_back("MX_TELNET", "on");
    DoorProcess door(node, options);
    ASSERT_TRUE(EnterInColor(door));
    ASSERT_TRUE(door.Send(Flood()));
    // Ends any subnegotiation the noise may have opened, as a telnet peer
    // would; twice, in case the noise ended on a lone IAC.
    door.Send("\xff\xf0\xff\xf0");
    QuitFromTheMenu(door);
    ExpectFilesAsFound();
  }
}

TEST_F(BadInput, FloodInTheFormKeepsOnlyPrintableTextInTheList) {
  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  door.Send("a");
  ASSERT_TRUE(door.WaitFor("Name of BBS: "));
  // Line ends, form feeds and other control characters in the name would
  // split or garble the entry's line in the shared file.
  std::string flood = "Bad\nName\x0b\x0c\x07" + Flood().substr(0, 8192);
  // Without the keys that end or edit a line, so the field takes what it can,
  // and without digits, which the phone field would take.
  std::erase_if(flood, [](char c) {
    return c == '\r' || c == '\b' || c == '\x10' || c == '\x7f' || (c >= '0' && c <= '9');
  });
  door.Send(flood + "\r");
  ASSERT_TRUE(door.WaitFor("Modem Speed: ", 20s));
  door.Send("2400\r");
  ASSERT_TRUE(door.WaitFor("BBS Number:  "));
  door.Send(flood + "5551234567");
  for (const auto& [prompt, typed] : std::vector<std::pair<std::string, std::string>>{
           {"Software:    ", "Noise\r"}, {"Location:    ", "Static\r"}, {"Sysop:       ", "Hiss\r"}}) {
    ASSERT_TRUE(door.WaitFor(prompt));
    door.Send(typed);
  }
  ASSERT_TRUE(door.WaitFor("Enter two lines of description"));
  door.Send(flood + "\r\r");
  for (const char* prompt : {"Pay ", "CD-ROM ", "Message Networks "}) {
    ASSERT_TRUE(door.WaitFor(prompt));
    door.Send("N");
  }
  ASSERT_TRUE(door.WaitFor("(Y/n) "));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("(Y/n) "));
  door.Send("N");
  QuitFromTheMenu(door);

  const std::string saved = *node.Read("VANTRELL.DAT");
  EXPECT_TRUE(WellFormedList(saved));
  ASSERT_TRUE(saved.starts_with(list));
  const std::string added = saved.substr(list.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << Printable(added);
  EXPECT_TRUE(added.starts_with("\"BadName")) << Printable(added);
  for (unsigned char c : added.substr(0, added.size() - 2))
    EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int{c} << " in " << Printable(added);
}

}  // namespace
}  // namespace e2e
