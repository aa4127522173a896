// vantrell-list verify, show and purge against boards the test starts on
// 127.0.0.1: the history each service keeps, the back-off, nothing of a
// board's escape sequences in the list or the output, and a door adding a
// board while a verify runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/entry_tail.h"
#include "tests/support/door_fixtures.h"
#include "tests/support/door_process.h"
#include "tests/support/loopback_boards.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace e2e {
namespace {

// A made-up board with internet services in its tail.
BbsEntry BoardWith(std::string_view name, EntryObject services, EntryObject more = EntryObject::object()) {
  BbsEntry entry = MadeUpBoard(name);
  EntryObject tail = std::move(more);
  // Set after the extra members, so the services given win over a "service" key already in more.
  tail["service"] = std::move(services);
  SetTailObject(entry, tail);
  return entry;
}

EntryObject Telnet(int port, std::string_view host = "127.0.0.1") {
  return {{"protocol", "telnet"}, {"address", host}, {"port", port}};
}

// The check object of an entry's service (by protocol and port) in the file.
EntryObject CheckOf(const NodeDirectory& node, std::size_t entry, int port) {
  // The list is read from disk afresh at each call, so a test sees what the last tool run wrote.
  // Entries count from 0 here and from 1 on the command line: CheckOf(node, 0, port) looks at the
  // board that "show 1" prints.
  std::vector<BbsEntry> entries = ParseBbsList(*node.Read("VANTRELL.DAT"), 1000);
  if (entry >= entries.size()) return {};
  const EntryObject object = EntryAsObject(entries[entry]);
  // An entry without a service array counts as having none. The port alone picks the service, so
  // the services of one entry need different ports.
  for (const EntryObject& service : object.value("service", EntryObject::array()))
    if (service.value("port", 0) == port) return service.value("check", EntryObject());
  return {};
}

// Plays a board that talks to the caller's terminal before it shows its banner: first the telnet
// offer to echo and the request for a terminal type, then the cursor position query, whose reply
// ends in R.
void GreetAsSynchronet(BoardConnection& board) {
  board.Send("\xFF\xFB\x01\xFF\xFD\x18");
  board.ReadUntil("\xFF\xFB\x18", 2000);
  board.Send("\x1b[6n");
  board.ReadUntil("R", 2000);
  board.Send("\r\nSynchronet BBS for Linux  Version 3.21\r\nLogin: ");
}

TEST(ListVerify, KeepsEachServicesHistoryAndBacksOffAfterFailures) {
  LoopbackBoard synchronet(GreetAsSynchronet);
  LoopbackBoard hostile([](BoardConnection& board) {
    // The codes cut the word Welcome in two, set a window title, clear the screen and ask for the
    // cursor position. What has to be left is "Welcome", the byte 0x9B as the cent sign it is in
    // code page 437, then "2J home". The literal is split after \x9b because the 2 would otherwise
    // be read as part of the hex escape.
    board.Send("\x1b[2J\x1b]0;pwned\x07\x1b[5;31mWel\x1b[0mcome\x9b" "2J\x1bP$q\x1b\\ home\x1b[6n\r\n");
  });
  const int closed = ClosedLoopbackPort();
  NodeDirectory node;
  const BbsEntry phone_only = MadeUpBoard("Dial Tone", "555-201-0001");
  // Four services on three boards: one online and one refusing at the first, a name under
  // .invalid, which is reserved and resolves nowhere, and the hostile board. The phone-only entry
  // adds none, so the summary says 4 probed, 2 online, 1 refused, 1 no-such-host.
  node.Write("VANTRELL.DAT",
             ListOf({BoardWith("Copper Kettle", {Telnet(synchronet.Port()), Telnet(closed)}),
                     BoardWith("Far Away", {Telnet(23, "old-board.example.invalid")}), phone_only,
                     BoardWith("Loud One", {Telnet(hostile.Port())})}));

  ToolRun run = RunListTool(node, {"verify", "--timeout", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress when standard error is no terminal
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("online       Synchronet 3.21"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("probed 4 services: 2 online, 0 silent, 1 refused, 0 timeout, 1 no-such-host"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("online by software: Synchronet 1, unknown 1"), std::string::npos) << run.out;

  EntryObject seen = CheckOf(node, 0, synchronet.Port());
  EXPECT_EQ(seen["last_status"], "online");
  EXPECT_EQ(seen["attempts"], 1);
  EXPECT_EQ(seen["successes"], 1);
  EXPECT_EQ(seen["software"], "Synchronet");
  EXPECT_EQ(seen["version"], "3.21");
  EXPECT_EQ(seen["greeting"], EntryObject::array({"Synchronet BBS for Linux Version 3.21", "Login:"}));
  // A first probe that succeeds stamps both times alike; one that fails does so with failing_since
  // and leaves last_seen out.
  EXPECT_EQ(seen["last_seen"], seen["last_checked"]);
  EXPECT_FALSE(seen.contains("failing_since"));
  EntryObject refused = CheckOf(node, 0, closed);
  EXPECT_EQ(refused["last_status"], "refused");
  EXPECT_EQ(refused["failures"], 1);
  EXPECT_EQ(refused["failing_since"], refused["last_checked"]);
  EXPECT_FALSE(refused.contains("last_seen"));
  EXPECT_EQ(CheckOf(node, 1, 23)["last_status"], "no-such-host");
  EXPECT_EQ(CheckOf(node, 3, hostile.Port())["greeting"], EntryObject::array({"Welcome¢2J home"}));
  const std::string file = *node.Read("VANTRELL.DAT");
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  EXPECT_EQ(file.find("\\u001b"), std::string::npos);
  EXPECT_NE(file.find(FormatBbsLine(phone_only)), std::string::npos);  // untouched, byte for byte
  // The entry in the shared schema's form too.
  EntryObject entry = EntryAsObject(ParseBbsList(file, 10)[0])["entry"];
  // One service that answers is enough for the entry to count as verified, though its other
  // service refused.
  EXPECT_EQ(entry["autoverify"]["success"], true);
  EXPECT_EQ(entry["verified"]["count"], 1);

  ToolRun show = RunListTool(node, {"show", "1"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Software seen:        Synchronet 3.21"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Last seen:            " + seen["last_seen"].get<std::string>()), std::string::npos);
  EXPECT_NE(show.out.find("Not answering since:  " + refused["failing_since"].get<std::string>()), std::string::npos);

  // Again at once: the failed services wait out their hour, the others are
  // probed.
  run = RunListTool(node, {"verify", "--timeout", "2", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EntryObject report = ParseObject(run.out);
  ASSERT_FALSE(report.is_discarded()) << run.out;
  EXPECT_EQ(report["results"].size(), 2u);
  EXPECT_EQ(report["not_due"], 2);
  EXPECT_EQ(report["summary"]["online"], 2);
  EXPECT_EQ(CheckOf(node, 0, synchronet.Port())["attempts"], 2);
  EXPECT_EQ(CheckOf(node, 0, closed)["attempts"], 1);

  // --all probes them anyway; the first failure in the row stays the date.
  run = RunListTool(node, {"verify", "1", "--all", "--timeout", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EntryObject again = CheckOf(node, 0, closed);
  // Two and not three: the run in between skipped this service.
  EXPECT_EQ(again["attempts"], 2);
  EXPECT_EQ(again["failures"], 2);
  EXPECT_EQ(again["failing_since"], refused["failing_since"]);
  EXPECT_EQ(CheckOf(node, 1, 23)["attempts"], 1);  // not among the entries named
}

TEST(ListVerify, ShowsItsProgressOnATerminal) {
  // This one board stands behind two entries, reached by address and by name, and the third
  // entry's port is closed: 3 services probed, 2 online.
  LoopbackBoard board([](BoardConnection& connection) { connection.Send("Hello\r\n"); });
  NodeDirectory node;
  node.Write("VANTRELL.DAT", ListOf({BoardWith("One", {Telnet(board.Port())}),
                                     BoardWith("Two", {Telnet(board.Port(), "localhost")}),
                                     BoardWith("Three", {Telnet(ClosedLoopbackPort())})}));
  // Standard error on a pseudo-terminal, read while the tool runs.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  std::string seen;
  // The reader has to run beside the tool: a pseudo-terminal's buffer is limited, and a tool that
  // filled it would block with nobody reading.
  std::thread reader([&] {
    char buffer[4096];
    // Once the terminal side is closed for the last time, as the tool exits, read fails on Linux
    // and the loop ends.
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(got));
  });
  // Only standard error goes to the terminal; exec puts the tool in the shell's place, so the
  // status from system is the tool's own.
  const std::string command = "cd '" + node.path() + "' && exec '" + std::string(VANTRELL_LIST_BINARY) +
                              "' verify --timeout 2 2>" + terminal + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // seen has no lock: only after the join is it complete and free to read here.
  reader.join();
  close(master);
  EXPECT_NE(seen.find("probing: 3 of 3 services, 2 online"), std::string::npos) << seen;
}

TEST(ListVerify, RefusesBadOptionsAsUsageErrors) {
  NodeDirectory node;
  node.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Dial Tone")}));
  // A purge must be told its days: leaving them out is a usage error, not a default.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"verify", "--jobs", "0"},
                                             {"verify", "--jobs", "600"},
                                             {"verify", "--timeout", "ten"},
                                             {"purge"},
                                             {"purge", "--unseen-days", "-3"}}) {
    ToolRun run = RunListTool(node, args);
    EXPECT_EQ(run.status, 64) << args[1];
    EXPECT_FALSE(run.err.empty());
  }
  ToolRun nothing = RunListTool(node, {"verify"});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_NE(nothing.out.find("probed 0 services"), std::string::npos);
}

// A stamp days before now, as the tail keeps times.
std::string DaysAgo(int days) {
  // Whole days of 86400 seconds back from now, in UTC as the final Z says. time_t counts whole
  // seconds here, so the milliseconds are a fixed .000; the 24 characters and the closing null fit
  // the 32 bytes.
  std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

TEST(ListPurge, RemovesOnlyEntriesWhoseServicesAllFailedForTheDays) {
  auto failing = [](int days, std::string_view seen = "") {
    EntryObject service = Telnet(2323, "gone.example.org");
    service["check"] = {{"last_checked", DaysAgo(0)}, {"last_status", "refused"}, {"failures", 9},
                        {"failing_since", DaysAgo(days)}};
    if (!seen.empty()) service["check"]["last_seen"] = seen;
    return service;
  };
  EntryObject answering = Telnet(23, "here.example.org");
  answering["check"] = {{"last_checked", DaysAgo(0)}, {"last_status", "online"}, {"last_seen", DaysAgo(0)}};
  const BbsEntry gone = BoardWith("Long Gone", {failing(40)});
  // Each is kept for another reason: 10 days is under the 30 asked for, one of two services still
  // answers, nothing was ever probed, and no internet service is there to fail.
  const std::vector<BbsEntry> kept = {
      BoardWith("Lately Down", {failing(10)}),
      BoardWith("Half Alive", {failing(40), answering}),
      BoardWith("Never Probed", {Telnet(23, "new.example.org")}),
      MadeUpBoard("Dial Tone"),
  };
  NodeDirectory node;
  const std::string before = ListOf({kept[0], gone, kept[1], kept[2], kept[3]});
  node.Write("VANTRELL.DAT", before);

  // The answer n on standard input must leave the file byte for byte as it was, and still count as
  // a normal end.
  ToolRun asked = RunListTool(node, {"purge", "--unseen-days", "30"}, "n\n");
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_NE(asked.out.find("entry 2: Long Gone"), std::string::npos) << asked.out;
  EXPECT_NE(asked.out.find("nothing removed"), std::string::npos);
  EXPECT_EQ(node.Read("VANTRELL.DAT"), before);

  ToolRun purge = RunListTool(node, {"purge", "--unseen-days", "30", "--yes"});
  ASSERT_EQ(purge.status, 0) << purge.err;
  EXPECT_NE(purge.out.find("removed 1 entry; the old list is "), std::string::npos) << purge.out;
  EXPECT_EQ(node.Read("VANTRELL.DAT"), ListOf({kept[0], kept[1], kept[2], kept[3]}));
  // 16 is the length of "the old list is "; what follows up to the line's end is the backup's
  // name, read to prove that it holds the list from before the purge.
  const std::string backup = purge.out.substr(purge.out.find("the old list is ") + 16);
  EXPECT_EQ(node.Read(backup.substr(0, backup.find('\n'))), before);
}

TEST(ListVerify, ABoardAddedAndAnEditMadeWhileItProbesAreKept) {
  // The board greets only once the door has saved and the sysop has edited.
  std::mutex mutex;
  std::condition_variable changed;
  bool saved = false;
  LoopbackBoard slow([&](BoardConnection& board) {
    std::unique_lock lock(mutex);
    // The predicate covers a connection that comes after saved is set, and a wake-up without
    // cause. The 20 seconds end the wait when the test never gets that far.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return saved; });
    board.Send("Welcome to the Kettle\r\n");
  });
  NodeDirectory node;
  PrepareNode(node);
  node.Write("VANTRELL.DAT",
             ListOf({BoardWith("Copper Kettle", {Telnet(slow.Port())}), MadeUpBoard("Dial Tone", "555-201-0001")}));

  DoorProcess door(node, CallerOptions(node));
  ASSERT_TRUE(EnterInColor(door));
  ToolRun verify;
  // The tool cannot finish before the board greets, so it runs on its own thread while the door
  // and edit work. The result is written there and read only after the join.
  std::thread verifying([&] { verify = RunListTool(node, {"verify", "--timeout", "30"}); });
  ASSERT_TRUE(FillHarborLights(door));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown));
  ToolRun edit = RunListTool(node, {"edit", "1", "--location", "Tucson, AZ"});
  EXPECT_EQ(edit.status, 0) << edit.err;
  {
    // Set under the mutex, so the change cannot fall between the board's test of the flag and its
    // going to sleep, where the notify would be lost.
    std::lock_guard lock(mutex);
    saved = true;
  }
  changed.notify_all();
  verifying.join();
  ASSERT_EQ(verify.status, 0) << verify.err;
  door.Send("q");
  EXPECT_EQ(door.WaitExit(), 0) << door.StandardError();

  // The probe's result must land on the list as it is now, not as it was when the probing began:
  // the first entry carries both the edited location and the check, and the door's board stands
  // third.
  std::vector<BbsEntry> entries = ParseBbsList(*node.Read("VANTRELL.DAT"), 10);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Location.view(), "Tucson, AZ");
  EXPECT_EQ(entries[2].Name.view(), "Harbor Lights");
  EXPECT_EQ(CheckOf(node, 0, slow.Port())["last_status"], "online");
  EXPECT_EQ(CheckOf(node, 0, slow.Port())["greeting"], EntryObject::array({"Welcome to the Kettle"}));
  ToolRun check = RunListTool(node, {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace e2e
