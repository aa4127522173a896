// show, remove, edit and dedupe: the door's numbers, the form's checks, the
// door's lock, and nothing saved over lines the door misreads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/entry_tail.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace {

// Runs the list tool on a small list and compares its exit status, its messages and the list left
// on disk with what the door's own rules call for. Each test writes the list into its own
// NodeDirectory, so the tests do not depend on one another's files, but steps inside a test often
// build on the edits before them. Expected lists come from the same ListOf and MadeUpBoard as the
// input, so untouched entries are compared too. Two tests hold the list's lock themselves to make
// the tool wait. Entry numbers count from 1: in this starting list Copper Kettle is entry 2.
const std::string kThree =
    ListOf({MadeUpBoard("Night Owl", "555-201-7734"), MadeUpBoard("Copper Kettle", "555-318-0925"),
            MadeUpBoard("Blue Heron", "555-615-3309")});

// A table of single bad values comes first, then one edit whose values are all taken. A refused
// value ends with status 2, a failure, and not with the 64 of a usage error.
TEST(ListEdit, EachValueIsRefusedOrTakenAsTheFormWould) {
  e2e::NodeDirectory dir;
  struct Refused {
    std::vector<std::string> args;
    std::string message;
  };
  // Several rows sit just past a limit: speed 99999 where it must stay below that, 61 characters
  // where 60 fit, 256 nodes where 255 is the most. The snowman is valid UTF-8 but has no code page
  // 437 byte.
  const Refused refused[] = {
      {{"--name", ""}, "--name: Name of BBS must not be empty"},
      {{"--name", "An Unusually Long BBS Name"}, "--name: Name of BBS takes at most 20 characters"},
      {{"--sysop", "Joe \"the\" Sysop"}, "--sysop: Sysop cannot hold a double quote or a control character"},
      {{"--location", "Tab\there"}, "--location: Location cannot hold a double quote or a control character"},
      {{"--speed", "0"}, "--speed: Modem Speed must be above 0 and below 99999"},
      {{"--speed", "99999"}, "--speed: Modem Speed must be above 0 and below 99999"},
      {{"--speed", "fast"}, "--speed: Modem Speed must be above 0 and below 99999"},
      {{"--phone", "555-1234"}, "--phone: BBS Number must be ten digits, as (123)456-7890"},
      {{"--desc1", std::string(61, 'x')}, "--desc1: First description line takes at most 60 characters"},
      {{"--name", "Snow \xE2\x98\x83"}, "--name: Name of BBS holds a character code page 437 has no place for"},
      {{"--pay", "maybe"}, "--pay takes Y or N"},
      {{"--telnet", "bad host"}, "--telnet: The address cannot hold blanks or control characters"},
      {{"--telnet", "bbs_example.org"},
       "--telnet: The address must be a host name or an IP address, as bbs.example.org:2323"},
      {{"--ssh", "bbs.example.org:70000"}, "--ssh: The port must be a number from 1 to 65535"},
      {{"--web", "http://a b"}, "--web: The web site cannot hold blanks or control characters"},
      {{"--nodes", "256"}, "--nodes: Nodes must be a number from 1 to 255"},
  };
  for (const Refused& r : refused) {
    // Written afresh for each row, so that a value wrongly saved by one row cannot change what the
    // next one starts from.
    dir.Write("VANTRELL.DAT", kThree);
    std::vector<std::string> args = {"edit", "2"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    ToolRun run = RunListTool(dir, args);
    EXPECT_EQ(run.status, 2) << r.message;
    EXPECT_EQ(run.err, "vantrell-list: edit: " + r.message + "\n");
    EXPECT_EQ(*dir.Read("VANTRELL.DAT"), kThree);
  }

  dir.Write("VANTRELL.DAT", kThree);
  // The values arrive as a person types them: UTF-8, a number with brackets and a dot, a
  // lower-case y. Speed 00 is taken as it stands although the table above refuses 0, and an empty
  // second description is allowed.
  ToolRun run = RunListTool(dir, {"edit", "2", "--name", "Caf\xC3\xA9 Kettle", "--phone", "(555) 999.1234", "--speed",
                                  "00", "--desc2", "", "--cdrom", "y", "--networks", "N"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The name is stored in code page 437, where the two UTF-8 bytes C3 A9 become the single byte
  // 82, and (555) 999.1234 is stored as 555-999-1234. Fields the edit did not name keep
  // MadeUpBoard's values.
  BbsEntry expected = MadeUpBoard("Caf\x82 Kettle", "555-999-1234");
  expected.Speed = "00";
  expected.CdRom = true;
  expected.MessageNetworks = false;
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"),
            ListOf({MadeUpBoard("Night Owl", "555-201-7734"), expected, MadeUpBoard("Blue Heron", "555-615-3309")}));
  // What the tool prints goes back to UTF-8, so the stored byte 82 must come out as C3 A9.
  EXPECT_NE(run.out.find("Name of BBS:             Caf\xC3\xA9 Kettle\n"), std::string::npos) << run.out;
}

// The steps share one list: entry 2 gains its addresses, entry 3 then gets the same telnet host,
// and the removals undo both. Moving a step changes what the later ones find.
TEST(ListEdit, InternetAddressesAndTheTailsValuesAreSetShownRemovedAndChecked) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", kThree);
  // The brackets only part an IPv6 address from its port: [2001:db8::7]:2222 is stored as address
  // 2001:db8::7 and port 2222.
  ToolRun run = RunListTool(dir, {"edit", "2", "--telnet", "BBS.Example.org:2323", "--ssh", "[2001:db8::7]:2222",
                                  "--web", "https://kettle.example.org/", "--since", "1994", "--nodes", "4"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string file = *dir.Read("VANTRELL.DAT");
  // The nine fields as they were; the rest in the line's tail.
  EXPECT_NE(file.find(FormatBbsLine(MadeUpBoard("Copper Kettle", "555-318-0925")).substr(0, 100)), std::string::npos);
  // The modem service was not asked for: it repeats the entry's own number and its speed, 14400.
  // The year 1994 is stored as its first moment and the nodes as a number. The comparison is by
  // text, so the order of the keys counts as well.
  EXPECT_NE(file.find("\";#v1 {\"service\":[{\"protocol\":\"modem\",\"address\":\"555-318-0925\",\"max_rate\":14400},"
                      "{\"protocol\":\"telnet\",\"address\":\"BBS.Example.org\",\"port\":2323},"
                      "{\"protocol\":\"ssh\",\"address\":\"2001:db8::7\",\"port\":2222}],"
                      "\"web_site\":\"https://kettle.example.org/\",\"first_online\":\"1994-01-01T00:00:00.000Z\","
                      "\"terminal\":{\"nodes\":4}}\r\n"),
            std::string::npos)
      << file;
  // Reading back reverses the stored forms: the date shows as the bare year, and host and port are
  // joined again.
  ToolRun shown = RunListTool(dir, {"show", "2"});
  for (const char* line : {"Web site:                https://kettle.example.org/\n", "Since:                   1994\n",
                           "Nodes:                   4\n", "Service:                telnet BBS.Example.org:2323\n"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;

  // Another board at the same host and port is a probable duplicate.
  ASSERT_EQ(RunListTool(dir, {"edit", "3", "--telnet", "bbs.example.org.:2323"}).status, 0);
  // Entry 3 was given bbs.example.org. with a closing dot and entry 2 holds BBS.Example.org, so
  // hosts must match whatever their case or final dot. A reported problem makes the status 1.
  ToolRun check = RunListTool(dir, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(
                "VANTRELL.DAT:3: entry 3: probably the same board as entry 2 \"Copper Kettle\" (same address)\n"),
            std::string::npos)
      << check.out;

  // A year too long for any number is refused, not summed.
  for (const char* year : {"99999999999", "1969", "19x4"}) {
    // 1969 is one year below the lowest allowed and 19x4 is not all digits; both must get the same
    // message as the overlong year.
    ToolRun refused = RunListTool(dir, {"edit", "3", "--since", year});
    EXPECT_NE(refused.status, 0) << year;
    EXPECT_NE(refused.err.find("Since must be a year from 1970"), std::string::npos) << refused.err;
  }

  // Removing the address takes the service away and keeps the rest.
  ASSERT_EQ(RunListTool(dir, {"edit", "3", "--no-telnet", "--web", ""}).status, 0);
  // Entry 3 is index 2 here, since the parsed list counts from 0. It must equal the board it was
  // before its address was added.
  EXPECT_EQ(ParseBbsList(*dir.Read("VANTRELL.DAT"), 10)[2], MadeUpBoard("Blue Heron", "555-615-3309"));
  // An empty value takes away the year, the nodes or the web site, while a service has an option
  // of its own, such as --no-ssh.
  ASSERT_EQ(RunListTool(dir, {"edit", "2", "--no-ssh", "--since", "", "--nodes", "", "--web", ""}).status, 0);
  // Modem and telnet must stay, and the emptied values must leave no key behind.
  EXPECT_EQ(TailObject(ParseBbsList(*dir.Read("VANTRELL.DAT"), 10)[1]),
            EntryObject::parse(R"({"service":[{"protocol":"modem","address":"555-318-0925","max_rate":14400},
                                   {"protocol":"telnet","address":"BBS.Example.org","port":2323}]})"));

  // A board reached only over the internet keeps its address.
  BbsEntry net_only;
  // Only the name is set, so the entry has no number or speed and rests on its telnet address
  // alone.
  net_only.Name = "Net Only";
  SetTailObject(net_only, EntryObject::parse(R"({"service":[{"protocol":"telnet","address":"net.example.org"}]})"));
  dir.Write("VANTRELL.DAT", ListOf({net_only}));
  ToolRun refused = RunListTool(dir, {"edit", "1", "--no-telnet"});
  EXPECT_EQ(refused.status, 2);
  // Without telnet the entry is judged as a dial-up board, and its empty speed is refused. The
  // message names no option because the entry as a whole fails, not the value typed.
  EXPECT_EQ(refused.err, "vantrell-list: edit: the entry would be one the form does not save: Modem Speed must not be "
                         "empty\n");
  // An entry without number and speed counts as no problem while it has an internet address.
  EXPECT_EQ(RunListTool(dir, {"check"}).status, 0);
}

TEST(ListRemove, TakesTheDoorsNumbersAndRefusesOthers) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", kThree);
  ToolRun show = RunListTool(dir, {"show", "3"});
  EXPECT_EQ(show.status, 0);
  EXPECT_TRUE(show.out.starts_with("Entry 3\nName of BBS:             Blue Heron\n")) << show.out;

  // No such entry is a failure; what is no number at all, a usage error.
  for (auto [bad, status] : {std::pair{"4", 2}, {"0", 64}, {"2x", 64}, {"-1", 64}}) {
    // The good number 1 stands before the bad one, so an unchanged file shows that one bad number
    // stops the whole removal.
    ToolRun run = RunListTool(dir, {"remove", "1", bad});
    EXPECT_EQ(run.status, status) << bad;
    EXPECT_EQ(*dir.Read("VANTRELL.DAT"), kThree);
  }
  // Both numbers mean the list as it was before the command, and the report follows the list's
  // order, not the order typed.
  ToolRun run = RunListTool(dir, {"remove", "3", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "removed entry 1: Night Owl (555-201-7734)\nremoved entry 3: Blue Heron (555-615-3309)\n");
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), ListOf({MadeUpBoard("Copper Kettle", "555-318-0925")}));
}

TEST(ListTool, SavesNothingOverLinesTheDoorMisreads) {
  e2e::NodeDirectory dir;
  // Entry 4 is the misread line. Entry 5 doubles the name of entry 1, which gives dedupe something
  // to remove.
  const std::string messy = kThree + "\"Joe's \"Best\" BBS\",\"555-111-2222\",\"2400\";\r\n" +
                            ListOf({MadeUpBoard("NIGHT-OWL", "555-000-0000")});
  for (std::vector<std::string> args : {std::vector<std::string>{"remove", "1"}, {"edit", "1", "--speed", "2400"},
                                        {"dedupe", "--yes"}}) {
    dir.Write("VANTRELL.DAT", messy);
    ToolRun run = RunListTool(dir, args);
    EXPECT_EQ(run.status, 2) << args[0];
    // None of the three commands is aimed at the misread line, yet its presence anywhere in the
    // list is enough to refuse the save.
    EXPECT_EQ(run.err,
              "vantrell-list: VANTRELL.DAT has lines the door reads otherwise than they show; see 'vantrell-list "
              "check', then 'vantrell-list repair'\n");
    EXPECT_EQ(*dir.Read("VANTRELL.DAT"), messy);
  }
}

TEST(ListDedupe, ShowsThePairsAndRemovesTheLaterOfEach) {
  e2e::NodeDirectory dir;
  // Names match without regard to case and punctuation, and numbers by their digits, so entries 4
  // and 5 double 1 and 2. Entry 6 differs in its name and in the last digit, 3300 against 3309,
  // and must stay.
  const std::string list = kThree + ListOf({MadeUpBoard("NIGHT-OWL!", "555-000-0000"),
                                            MadeUpBoard("Kettle Two", "555.318.0925"),
                                            MadeUpBoard("Blue Heron Two", "555-615-3300")});
  dir.Write("VANTRELL.DAT", list);
  // Answering no is not a failure, so the status is 0 and the file stays as it was.
  ToolRun asked = RunListTool(dir, {"dedupe"}, "n\n");
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.out,
            "entry 4: NIGHT-OWL! (555-000-0000)\n  doubles entry 1: Night Owl (555-201-7734) (same name)\n"
            "entry 5: Kettle Two (555.318.0925)\n  doubles entry 2: Copper Kettle (555-318-0925) (same number)\n"
            "Remove the later entry of these pairs (2)? [y/N] nothing removed\n");
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), list);

  ToolRun yes = RunListTool(dir, {"dedupe"}, "y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), kThree + ListOf({MadeUpBoard("Blue Heron Two", "555-615-3300")}));
  // Four entries are left, the first three and Blue Heron Two. With nothing to remove, no question
  // is asked.
  EXPECT_EQ(RunListTool(dir, {"dedupe", "--yes"}).out, "no probable duplicates among 4 entries\n");
}

// A door saves a new board while the tool removes another: the tool waits
// for the lock, reads the list again under it, and both changes stay,
// whichever of the two takes the lock first.
TEST(ListRemove, ADoorAddingABoardMeanwhileKeepsBothChanges) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", kThree);
  // LoadBbsList and SaveBbsList take no path, so the test moves into the list's directory. That
  // setting belongs to the whole process and is put back once the tool has ended.
  const auto old_directory = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // BbsList is shared by the whole program; it is emptied here and again at the end so that no
  // entries pass between tests.
  BbsList.Clear();
  LoadBbsList();
  // The new board goes into the last slot in memory only. The file still has three entries until
  // SaveBbsList runs.
  ASSERT_TRUE(BbsList.AddSlot());
  BbsList.Entry(BbsList.Count()) = MadeUpBoard("Stormcellar", "555-731-8842");

  File lock;
  ASSERT_EQ(lock.Open(BbsListLockPath("VANTRELL.DAT"), File::Mode::Append), 0);
  ASSERT_EQ(PlatformLockWholeFile(lock), 0);
  ToolRun removal;
  // RunListTool returns only when the tool is done, which cannot happen while this thread holds
  // the lock, hence the second thread. The result may be read only after the join.
  std::thread tool([&] { removal = RunListTool(dir, {"remove", "2"}); });
  // Time for the tool to read the list and wait at the lock; the result is
  // the same if it has not got that far.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), kThree);
  // From here the tool and SaveBbsList may get the lock in either order.
  ASSERT_EQ(PlatformUnlockWholeFile(lock), 0);
  SaveBbsList();
  tool.join();
  std::filesystem::current_path(old_directory);
  BbsList.Clear();

  EXPECT_EQ(removal.status, 0) << removal.err;
  // If the tool goes first, the door's save must not bring Copper Kettle back; if the door goes
  // first, the tool must find Stormcellar as entry 4 and keep it. Both orders end in this same
  // list.
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"),
            ListOf({MadeUpBoard("Night Owl", "555-201-7734"), MadeUpBoard("Blue Heron", "555-615-3309"),
                    MadeUpBoard("Stormcellar", "555-731-8842")}));
}

}  // namespace

// Another program holds the list's lock and keeps it: each change says that
// it waits, gives up after --wait seconds with status 2, and leaves the list.
TEST(ListTool, SaysItWaitsForAHeldLockAndGivesUpAfterItsBound) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", kThree);
  File lock;
  ASSERT_EQ(lock.Open(dir.File("VANTRELL.LCK"), File::Mode::Append), 0);
  ASSERT_EQ(PlatformLockWholeFile(lock), 0);
  const std::string held = "VANTRELL.LCK";  // beside the list, as the tool was given it
  // The rows cover four commands that change the list and four ways to write the option: long or
  // short, before or after the command, and joined by an equals sign.
  for (std::vector<std::string> args : {std::vector<std::string>{"--wait", "1", "remove", "1"},
                                        {"edit", "1", "--speed", "2400", "-w", "0"},
                                        {"repair", "--wait=0"},
                                        {"-w", "0", "import", "--format", "csv", "-"}}) {
    // Only the first row waits a real second; the others give up at once, which keeps the test
    // short.
    const std::string seconds = args[0] == "--wait" ? "1" : "0";
    // The CSV is there for import, whose - reads it from the input; every run is handed the same
    // text.
    ToolRun run = RunListTool(dir, args, std::string("name,number,speed,software,location,sysop,pay,cdrom,networks,description1,description2\r\n") + "Stormcellar,555-731-8842,2400,Harborlight,"
                                                                    "Fairhaven,Margo Tellier,N,N,N,,\r\n");
    EXPECT_EQ(run.status, 2) << args[0] << " " << args[2];
    // Even a bound of 0 prints the notice that it waits before the one that it gave up.
    EXPECT_EQ(run.err, "vantrell-list: waiting for the list's lock " + held +
                           ", held by another program (at most " + seconds + " s, --wait SECONDS)\n"
                           "vantrell-list: gave up after " + seconds + " s waiting for the lock " + held +
                           "; VANTRELL.DAT is unchanged\n");
    EXPECT_EQ(*dir.Read("VANTRELL.DAT"), kThree);
  }
  ASSERT_EQ(PlatformUnlockWholeFile(lock), 0);
  // A bound of 0 still tries the lock once, so the same kind of command succeeds as soon as the
  // lock is free.
  EXPECT_EQ(RunListTool(dir, {"--wait", "0", "remove", "1"}).status, 0);
}
