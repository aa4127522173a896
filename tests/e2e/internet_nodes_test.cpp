// Two nodes with the internet setting add a board each while the sysop's
// tool edits another, all at the same moment, on a list whose every line
// carries a tail: no line, no field and no tail may be lost, and a reader
// of the original layout still reads the nine fields of every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/entry_tail.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/original_layout.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {


std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < file.size();) {
    std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The list the nodes share: a tail on every line, one of them holding keys
// no program here knows.
const char* const kBoards[] = {
    R"({"name":"Nightjar Station","sysop":[{"name":"Ivo Prentiss"}],"service":[{"protocol":"telnet","address":"nightjar.example.org","port":2323,"check":{"last_seen":"2026-12-20T04:00:00.000Z","last_status":"online"}}],"location":"Duluth, MN","software":"Kestrel/2","web_site":"https://nightjar.example.org/","pay":false,"cd_rom":true,"message_networks":true})",
    R"({"name":"The Thirty Character Board Nam","sysop":[{"name":"Ruth Calloway"}],"service":[{"protocol":"modem","address":"555-615-3309","max_rate":16800},{"protocol":"ssh","address":"heron.example.net","port":22}],"location":"Savannah, GA","software":"Oakmoss","first_online":"1994-03-01","pay":false,"cd_rom":false,"message_networks":false})",
    R"({"name":"Stormcellar","sysop":[{"name":"Buck Weatherly"}],"service":[{"protocol":"telnet","address":"10.0.0.7","port":23}],"location":"Norman, OK","software":"Tallyho BBS","future_key":{"deep":[1,{"x":null}]},"pay":true,"cd_rom":false,"message_networks":false})",
};

// What a node types into the form with the internet setting, prompt by
// prompt; the last answer is kept for the moment all of them send it.
std::vector<std::pair<std::string, std::string>> FormOf(const std::string& name, const std::string& address,
                                                        const std::string& number) {
  std::vector<std::pair<std::string, std::string>> form = {
      {"Name of BBS: ", name + "\r"}, {"Telnet:      ", address + "\r"}, {"BBS Number:  ", number.empty() ? "\r" : number}};
  if (!number.empty()) form.emplace_back("Modem Speed: ", "9600\r");
  form.insert(form.end(), {{"Software:    ", "Twin\r"},
                           {"Location:    ", "Here\r"},
                           {"Sysop:       ", "Sam\r"},
                           {"Enter two lines of description", "\r\r"},
                           {"Pay ", "n"},
                           {"CD-ROM ", "n"},
                           {"Message Networks ", "y"}});
  return form;
}

TEST(InternetNodes, TwoDoorsAndTheToolSavingAtOnceKeepEveryLineAndTail) {
  NodeDirectory shared;
  std::string list;
  for (const char* board : kBoards) list += FormatBbsLine(EntryFromObject(EntryObject::parse(board)));
  shared.Write("VANTRELL.DAT", list);
  shared.Write("VANTRELL.INI", "# the list's settings\ninternet = yes\n");

  NodeDirectory nodes[2];
  std::unique_ptr<DoorProcess> doors[2];
  const std::string callers[2] = {"ANN ONE", "BOB TWO"};
  for (int n = 0; n < 2; ++n) {
    PrepareNode(nodes[n], {.name = callers[n]});
    nodes[n].Link("VANTRELL.DAT", shared.File("VANTRELL.DAT"));
    std::string config = *nodes[n].Read("VANTRELL.CFG");
    nodes[n].Write("VANTRELL.CFG", "0;" + config.substr(config.find("\r\n")));  // no announcements
    doors[n] = std::make_unique<DoorProcess>(nodes[n], CallerOptions(nodes[n]));
  }
  for (auto& door : doors) ASSERT_TRUE(EnterInColor(*door));

  const std::vector<std::pair<std::string, std::string>> forms[2] = {
      FormOf("First Node Board", "first.example.org:2323", ""),
      FormOf("Second Node Board", "[2001:db8::7]:23", "5550001111")};
  for (int n = 0; n < 2; ++n) {
    doors[n]->Send("A");
    for (const auto& [prompt, typed] : forms[n]) {
      ASSERT_TRUE(doors[n]->WaitFor(prompt)) << "node " << n + 1;
      doors[n]->Send(typed);
    }
    ASSERT_TRUE(doors[n]->WaitFor("Have you entered everything correctly (Y/n) ")) << "node " << n + 1;
  }
  // Both saves and the tool's edit of the second board at the same moment.
  auto edit = std::async(std::launch::async, [&shared] {
    return RunListTool(shared, {"edit", "2", "--location", "Tybee Island, GA"});
  });
  for (auto& door : doors) door->Send("\r");
  const ToolRun edited = edit.get();
  EXPECT_EQ(edited.status, 0) << edited.err;
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(doors[n]->WaitFor(kMenuShown)) << "node " << n + 1;
    doors[n]->Send("Q");
    EXPECT_EQ(doors[n]->WaitExit(), 0) << doors[n]->StandardError();
    EXPECT_FALSE(nodes[n].Exists("Vant01.ERR"));
  }

  const std::string saved = *shared.Read("VANTRELL.DAT");
  const std::vector<std::string> lines = Lines(saved);
  ASSERT_EQ(lines.size(), 5u) << saved;
  // The boards that were there: each tail whole, the edit in its field.
  const std::vector<std::string> before = Lines(list);
  EXPECT_EQ(lines[0], before[0]);
  EXPECT_EQ(lines[2], before[2]);
  std::string expected_edit = before[1];
  expected_edit.replace(expected_edit.find("Savannah, GA"), 12, "Tybee Island, GA");
  EXPECT_EQ(lines[1], expected_edit);

  // The new boards, in either order, each with its telnet service and who
  // entered it; the nine fields as a reader of the original layout sees them.
  struct NewBoard {
    std::vector<std::string> fields;
    std::string caller;  // as the door writes the name of DOOR.SYS
    std::string services;
  };
  const NewBoard added[2] = {
      {{"First Node Board", "", "", "Twin", "Here", "Sam", "NNY", "", ""},
       "Ann One",
       R"([{"protocol":"telnet","address":"first.example.org","port":2323}])"},
      {{"Second Node Board", "555-000-1111", "9600", "Twin", "Here", "Sam", "NNY", "", ""},
       "Bob Two",
       R"([{"protocol":"telnet","address":"2001:db8::7","port":23},{"protocol":"modem","address":"555-000-1111","max_rate":9600}])"},
  };
  const bool first_first = OriginalLayoutFields(lines[3]) == added[0].fields;
  for (int n = 0; n < 2; ++n) {
    const std::string& line = lines[3 + (first_first ? n : 1 - n)];
    EXPECT_EQ(OriginalLayoutFields(line), added[n].fields) << line;
    const std::size_t tail = line.find("\";#v1 ");
    ASSERT_NE(tail, std::string::npos) << line;
    const EntryObject object = EntryObject::parse(line.substr(tail + 6));
    EXPECT_EQ(object["service"].dump(), added[n].services) << line;
    EXPECT_EQ(object["entry"]["created"]["by"], added[n].caller) << line;
    EXPECT_FALSE(object["entry"]["created"].contains("at")) << "VANTRELL.INI names no system address";
  }
  for (const std::string& line : lines) EXPECT_EQ(OriginalLayoutFields(line).size(), 9u) << line;

  const ToolRun check = RunListTool(shared, {"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace e2e
