// import: rows checked as the form checks them, duplicates, --replace, the
// round trips through export, and progress on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "tests/tools/list_tool_fixture.h"

using namespace vantrell;

namespace {

// Writes a VANTRELL.DAT and an input file into a fresh node directory, runs the built tool there,
// and compares its exit status, its report and the list file it leaves. Expected lists are built
// with MadeUpBoard and ListOf, which format entries as the list file does, so several checks
// compare whole files byte for byte. The expected status is 0 when all rows go in, 1 when some are
// refused, and 2 when the input as a whole cannot be read. Reports count from 1: the CSV heading
// is row 1, so the first board is row 2, while the first JSON object is object 1.
const std::string kHeading =
    "name,number,speed,software,location,sysop,pay,cdrom,networks,description1,description2\r\n";

// Boards with every attribute mix, code page 437 letters and characters CSV
// and JSON must quote.
std::string VariedList() {
  std::vector<BbsEntry> entries;
  for (int i = 0; i < 8; ++i) {
    BbsEntry entry = MadeUpBoard("Board " + std::to_string(i), "555-201-000" + std::to_string(i));
    // The three low bits of i pick the attributes, so eight entries cover all eight mixes: i = 5
    // is binary 101 and gives Pay and MessageNetworks without CdRom.
    entry.Pay = (i & 1) != 0;
    entry.CdRom = (i & 2) != 0;
    entry.MessageNetworks = (i & 4) != 0;
    entries.push_back(entry);
  }
  // Bytes above 0x7F are code page 437 in the list, while the exchange files are UTF-8, so this
  // name comes back equal only if both directions convert it.
  entries[1].Name = "Caf\x82 \xC9\xCD\xBB \xE1";
  entries[2].Description1 = "Commas, 'quotes', <tags> & \\backslashes\\";
  // Sixty characters is the longest description line accepted; the row test below has 61 refused.
  entries[3].Description2 = std::string(60, 'x');
  entries[4].Sysop = "";  // as a hand-edited list may hold it
  std::string contents;
  for (const BbsEntry& entry : entries) contents += FormatBbsLine(entry);
  return contents;
}

TEST(ListImport, ExportThenImportKeepsEveryField) {
  for (const char* format : {"csv", "json"}) {
    // A new directory for each format keeps the list and list.out of the CSV pass away from the
    // JSON pass.
    e2e::NodeDirectory dir;
    // Entry 4 has no sysop, which the form refuses: it stays behind.
    const std::string list = VariedList();
    dir.Write("VANTRELL.DAT", list);
    ASSERT_EQ(RunListTool(dir, {"export", "--format", format, "-o", "list.out"}).status, 0);
    // The list is emptied first, or the boards coming back would be skipped as duplicates of
    // themselves.
    dir.Write("VANTRELL.DAT", "");
    ToolRun run = RunListTool(dir, {"import", "--format", format, "list.out"});
    EXPECT_EQ(run.status, 1) << format << run.err;
    // The same entry has a different place in each format: entries[4] is the fifth object in JSON,
    // but row 6 in CSV because the heading takes row 1.
    EXPECT_NE(run.out.find("refused " + std::string(format == std::string("csv") ? "row 6" : "object 5") +
                           ": Sysop must not be empty\nimported 7 entries of 8"),
              std::string::npos)
        << run.out;
    std::vector<BbsEntry> expected = ParseBbsList(list, 100);
    // Index 4 is the entry without a sysop, the one refused; the other seven must match in order
    // and in every field.
    expected.erase(expected.begin() + 4);
    EXPECT_EQ(ParseBbsList(*dir.Read("VANTRELL.DAT"), 100), expected) << format;
  }
}

TEST(ListImport, EachRowIsCheckedAsTheFormChecksIt) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Night Owl", "555-201-7734")}));
  // Each row from 3 to 10 breaks one rule, and rows 11 to 13 double a board by name or number. The
  // quoted line break in row 6 does not shift the count: the next record is still row 7, so rows
  // are records and not text lines.
  const std::string csv = kHeading +
                          "Good One,(555) 300-0001,2400,S,L,O,y,n,yes,,\r\n"                 // row 2
                          "Slow One,555-300-0002,0,S,L,O,N,N,N,,\r\n"                        // 3
                          ",555-300-0003,2400,S,L,O,N,N,N,,\r\n"                             // 4
                          "Short Number,555-3000,2400,S,L,O,N,N,N,,\r\n"                     // 5
                          "\"Multi\nline\",555-300-0005,2400,S,L,O,N,N,N,,\r\n"              // 6
                          "Snow \xE2\x98\x83,555-300-0006,2400,S,L,O,N,N,N,,\r\n"            // 7
                          "Long,555-300-0007,2400,S,L,O,N,N,N," + std::string(61, 'd') + ",\r\n"  // 8
                          "Odd,555-300-0008,2400,S,L,O,perhaps,N,N,,\r\n"                    // 9
                          "Few,555-300-0009\r\n"                                             // 10
                          "NIGHT OWL,555-300-0010,2400,S,L,O,N,N,N,,\r\n"                    // 11
                          "Again,555.201.7734,2400,S,L,O,N,N,N,,\r\n"                        // 12
                          "Good One Again,555-300-0001,2400,S,L,O,N,N,N,,\r\n";              // 13
  dir.Write("rows.csv", csv);
  ToolRun run = RunListTool(dir, {"import", "--format", "csv", "rows.csv"});
  EXPECT_EQ(run.status, 1) << run.err;
  // The whole report is compared, so order and wording count. The sum must come out: 1 imported, 8
  // refused and 3 skipped make 12 rows. Row 13 doubles "Good One", which this same run took from
  // row 2, so rows are compared with the list as it grows and not only with what it held at the
  // start.
  EXPECT_EQ(run.out,
            "refused row 3: Modem Speed must be above 0 and below 99999\n"
            "refused row 4: Name of BBS must not be empty\n"
            "refused row 5: BBS Number must be ten digits, as (123)456-7890\n"
            "refused row 6: Name of BBS cannot hold a double quote or a control character\n"
            "refused row 7: Name of BBS is not UTF-8 or holds a character code page 437 has no place for\n"
            "refused row 8: First description line takes at most 60 characters\n"
            "refused row 9: pay must be Y or N\n"
            "refused row 10: has 2 fields, the heading 11\n"
            "skipped row 11: probably the same board as entry 1 \"Night Owl\" (same name)\n"
            "skipped row 12: probably the same board as entry 1 \"Night Owl\" (same number)\n"
            "skipped row 13: probably the same board as entry 2 \"Good One\" (same number)\n"
            "imported 1 entry of 12 rows\n");
  // MadeUpBoard fills in values of its own, so each field that row 2 sets differently is
  // overwritten, the empty description included. The number was given as (555) 300-0001 and must
  // be stored in the dashed form; the lower-case y and the word yes both count as true.
  BbsEntry good = MadeUpBoard("Good One", "555-300-0001");
  good.Speed = "2400";
  good.Software = "S";
  good.Location = "L";
  good.Sysop = "O";
  good.Pay = true;
  good.MessageNetworks = true;
  good.Description1 = "";
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), ListOf({MadeUpBoard("Night Owl", "555-201-7734"), good}));

  // Asked for, the duplicates go in too.
  dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Night Owl", "555-201-7734")}));
  run = RunListTool(dir, {"import", "--format", "csv", "--allow-duplicates", "rows.csv"});
  // Four is the good row 2 plus rows 11 to 13; the option lifts the duplicate check only, and the
  // eight faulty rows stay out.
  EXPECT_NE(run.out.find("imported 4 entries of 12 rows"), std::string::npos) << run.out;
}

TEST(ListImport, ReplaceKeepsTheOldListAndBadInputChangesNothing) {
  e2e::NodeDirectory dir;
  const std::string old_list = ListOf({MadeUpBoard("Night Owl", "555-201-7734")});
  dir.Write("VANTRELL.DAT", old_list);
  // JSON values need not be strings: the speed is a number, the flags are booleans, and a null or
  // absent field counts as empty or false. The number is ten bare digits, stored as 555-201-7734.
  dir.Write("new.json",
            "[{\"name\": \"Night Owl\", \"number\": \"5552017734\", \"speed\": 9600, \"software\": \"S\","
            " \"location\": \"L\", \"sysop\": \"O\", \"pay\": false, \"cdrom\": true, \"networks\": null}]");
  // The new board has the name and number of the old one and is still taken without
  // --allow-duplicates, since the old list is being replaced.
  ToolRun run = RunListTool(dir, {"import", "--format", "json", "--replace", "new.json"});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  BbsEntry replaced = MadeUpBoard("Night Owl", "555-201-7734");
  replaced.Speed = "9600";
  replaced.Software = "S";
  replaced.Location = "L";
  replaced.Sysop = "O";
  replaced.CdRom = true;
  replaced.MessageNetworks = false;
  replaced.Description1 = "";
  EXPECT_EQ(*dir.Read("VANTRELL.DAT"), ListOf({replaced}));
  const std::size_t at = run.out.find("the old list is ");
  ASSERT_NE(at, std::string::npos) << run.out;
  // The text "the old list is " is 16 characters long, so the file name starts at at + 16; taking
  // 17 off the remaining length also drops the closing line break. This works only while the
  // sentence ends the report.
  EXPECT_EQ(*dir.Read(run.out.substr(at + 16, run.out.size() - at - 17)), old_list);

  struct Bad {
    const char* format;
    std::string input;
    // The start of the expected error after the file name; the parser's own wording may go on
    // behind it.
    std::string message;
  };
  // Faults that stop the whole import, unlike a bad row. In the first, the text is 13 characters
  // long and the parser meets its end at column 14. The 1 MiB and nesting cases put the fault in
  // the second object or row, which shows that the place is counted and that the size limit holds
  // for a single record.
  const Bad bad[] = {
      {"json", "[{\"name\": \"x\"", "not JSON: parse error at line 1, column 14: syntax error while parsing object"},
      {"json", "{\"name\": \"x\"}", "not a JSON array of objects"},
      {"json", "[\"\xFF\"]", "not JSON: parse error"},
      {"json", "[{\"speed\": 2e2875}]", "not JSON: number overflow"},
      {"csv", kHeading + "\"open quote,x\r\n", "not CSV at row 2"},
      {"csv", "name,name\r\n", "the heading names the column 'name' twice"},
      {"csv", "", "no heading row"},
      {"csv", kHeading + "\"" + std::string(1 << 20, 'x') + "\",x\r\n", "row 2 takes more than 1 MiB"},
      {"json", "[{\"name\": \"x\"}, {\"name\": \"" + std::string(1 << 20, 'x') + "\"}]",
       "object 2 takes more than 1 MiB"},
      {"json", "[{\"name\": \"x\"}, {\"sysop\": " + std::string(100000, '[') + std::string(100000, ']') + "}]",
       "nested deeper than 64 levels in object 2"},
  };
  for (const Bad& b : bad) {
    // Written anew for each case, so that one case which did change the list could not spoil the
    // next.
    dir.Write("VANTRELL.DAT", old_list);
    dir.Write("bad.in", b.input);
    ToolRun refused = RunListTool(dir, {"import", "--format", b.format, "bad.in"});
    EXPECT_EQ(refused.status, 2) << b.input;
    EXPECT_TRUE(refused.err.starts_with("vantrell-list: import: bad.in: " + b.message)) << refused.err;
    // The tool must find the fault before it writes: even when the first object could be read, the
    // list file stays as it was to the byte.
    EXPECT_EQ(*dir.Read("VANTRELL.DAT"), old_list);
  }
}

TEST(ListImport, InternetAddressesAreCheckedAsTheFormChecksThem) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", ListOf({MadeUpBoard("Night Owl", "555-201-7734")}));
  // The tool's own CSV with the tail's columns: an internet board needs
  // only its name and a good address.
  dir.Write("rows.csv",
            "name,number,pay,cdrom,networks,telnet,ssh,web,since,nodes\r\n"
            "Net Only,+1-555-0142,N,N,N,net.example.org:2323,,http://net.example.org,1994,2\r\n"  // row 2
            "Bad Host,,N,N,N,net_example.org,,,,\r\n"                                             // 3
            "Bad Port,,N,N,N,bad.example.org:0,,,,\r\n"                                           // 4
            "Bad Year,,N,N,N,,old.example.org,,1850,\r\n"                                         // 5
            "Same Place,,N,N,N,NET.example.org:2323,,,,\r\n");                                    // 6
  ToolRun run = RunListTool(dir, {"import", "--format", "csv", "rows.csv"});
  EXPECT_EQ(run.status, 1) << run.err;
  // Row 6 differs from row 2 only in the case of the host name and still counts as the same
  // address. The latest year allowed is the current one in UTC, so it is worked out here; tm_year
  // counts from 1900.
  EXPECT_EQ(run.out,
            "refused row 3: Telnet: The address must be a host name or an IP address, as bbs.example.org:2323\n"
            "refused row 4: Telnet: The port must be a number from 1 to 65535\n"
            "refused row 5: Since: Since must be a year from 1970 to " +
                std::to_string(1900 + [] { std::time_t now = std::time(nullptr); return std::gmtime(&now)->tm_year; }()) +
                ", as 1994\n"
            "skipped row 6: probably the same board as entry 2 \"Net Only\" (same address)\n"
            "imported 1 entry of 5 rows\n");
  const std::vector<BbsEntry> entries = ParseBbsList(*dir.Read("VANTRELL.DAT"), 10);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].PhoneNum.view(), "+1-555-0142");
  // One row spreads over several members of the tail: the number becomes a modem service,
  // net.example.org:2323 is split into address and port, the year 1994 becomes the first moment of
  // that year, and nodes goes under terminal. The empty ssh column adds no service.
  EXPECT_EQ(entries[1].Tail,
            "#v1 {\"service\":[{\"protocol\":\"modem\",\"address\":\"+1-555-0142\"},{\"protocol\":\"telnet\","
            "\"address\":\"net.example.org\",\"port\":2323}],\"web_site\":\"http://net.example.org\","
            "\"first_online\":\"1994-01-01T00:00:00.000Z\",\"terminal\":{\"nodes\":2}}");
  // And back out as the same columns.
  ToolRun csv = RunListTool(dir, {"export", "--format", "csv"});
  // The export writes all 16 columns, though the imported file had 10; columns the input left out
  // come back as empty strings.
  EXPECT_NE(csv.out.find("\"Net Only\",\"+1-555-0142\",\"\",\"\",\"\",\"\",\"N\",\"N\",\"N\",\"\",\"\","
                         "\"net.example.org:2323\",\"\",\"http://net.example.org\",\"1994\",\"2\"\r\n"),
            std::string::npos)
      << csv.out;

  // The Guide's file: a bad address is refused with the form's message.
  dir.Write("VANTRELL.DAT", "");
  // The blanks after the commas in the heading must not become part of the column names. Host and
  // port stand in separate columns here, so the port 99999 is refused although the address beside
  // it is good.
  dir.Write("guide.csv",
            "bbsName, bbsSysop, newLogin, TelnetAddress, bbsPort, sshPort, WebAddress, location, Modem, software\n"
            "Good,Ann,new,good.example.org,23,,,\"Town, ST, USA\",,\"Mystic\"\n"
            "Spaced,Ann,new,bad host.example.org,23,,,\"Town, ST, USA\",,\"Mystic\"\n"
            "Far Port,Ann,new,far.example.org,99999,,,\"Town, ST, USA\",,\"Mystic\"\n");
  run = RunListTool(dir, {"import", "--format", "tbg-csv", "guide.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "refused row 3: telnet service: The address cannot hold blanks or control characters\n"
            "refused row 4: telnet service: The port must be a number from 1 to 65535\n"
            "imported 1 entry of 3 rows\n");
}

TEST(ListImport, EachExchangeFormatsSampleComesBackOutOfTheTool) {
  e2e::NodeDirectory dir;
  // Reads from the source tree, as the tests run in other directories; the bytes are taken
  // unchanged so that line ends can be compared too.
  auto fixture = [](const std::string& name) {
    return FileText(std::string(VANTRELL_SOURCE_DIR) + "/tests/exchange/data/" + name);
  };
  struct Case {
    const char* format;
    const char* file;
    // Extra export arguments. The syncterm sample carries a title with a date, which has to be
    // handed in for the output to match.
    std::vector<std::string> title;
  };
  const Case cases[] = {
      {"syncterm", "syncterm.lst",
       {"--title", "Exported from Example System on Sat Jun 01 2024 12:00:00 GMT+0000 (UTC)"}},
      {"tbg-csv", "bbslist.csv", {}},
  };
  for (const Case& c : cases) {
    dir.Write("VANTRELL.DAT", "");
    // The name has no extension, so the format comes from --format alone.
    dir.Write("in", fixture(c.file));
    ToolRun run = RunListTool(dir, {"import", "--format", c.format, "in"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> args = {"export", "--format", c.format};
    args.insert(args.end(), c.title.begin(), c.title.end());
    // The exported text must equal the sample byte for byte, which also covers column order,
    // quoting and line ends.
    EXPECT_EQ(RunListTool(dir, args).out, fixture(c.file)) << c.format;
  }
  ToolRun help = RunListTool(dir, {"import", "--help"});
  EXPECT_NE(help.out.find("  tbg-xml     the Telnet BBS Guide's dialdirectory.xml\n"), std::string::npos) << help.out;
}

TEST(ListImport, ALargeImportShowsItsProgressOnATerminal) {
  e2e::NodeDirectory dir;
  dir.Write("VANTRELL.DAT", "");
  std::string csv = kHeading;
  for (int i = 0; i < 600; ++i) {
    char number[16];
    // The last four digits are i itself, so no two numbers are alike and no row is skipped: i =
    // 437 gives 555-004-0437.
    std::snprintf(number, sizeof number, "555-%03d-%04d", i / 100, i);
    csv += "Board " + std::to_string(i) + "," + number + ",2400,S,L,O,N,N,N,,\r\n";
  }
  dir.Write("rows.csv", csv);

  // Standard error on a pseudo-terminal, read while the tool runs.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  // These checks come before the thread starts: a failed ASSERT returns at once, and destroying a
  // thread that was not joined would end the whole test program. The other side can be opened only
  // after grantpt and unlockpt.
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  std::string seen;
  // Reading along keeps the tool from blocking on a full terminal buffer. The loop ends when read
  // returns 0 or an error, which on Linux happens once the tool, the last holder of the other
  // side, has exited.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
      seen.append(buffer, static_cast<std::size_t>(got));
  });
  // RunListTool sends standard error to a file, so a shell is used here to point it at the
  // terminal instead.
  const std::string script = "exec '" + std::string(VANTRELL_LIST_BINARY) + "' import --format csv rows.csv 2>" +
                             terminal + " >/dev/null";
  const std::string command = "cd '" + dir.path() + "' && " + script;
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The thread appends to seen without a lock, so seen may be read only after the join; master is
  // closed after it too, as the thread still reads from it.
  reader.join();
  close(master);
  EXPECT_NE(seen.find("checking rows: 600 (100%)"), std::string::npos) << seen;
  EXPECT_EQ(ParseBbsList(*dir.Read("VANTRELL.DAT"), 1000).size(), 600u);

  // Not on a terminal, nothing but the report.
  dir.Write("VANTRELL.DAT", "");
  // Here standard error is a file, and the same 600 rows must leave it empty.
  ToolRun quiet = RunListTool(dir, {"import", "--format", "csv", "rows.csv"});
  EXPECT_EQ(quiet.err, "");
}

// A list a few boards short of full: the rows are checked until its last
// slot is taken, and the rest are counted, not read.
TEST(ListImport, StopsReadingRowsOnceTheListIsFull) {
  e2e::NodeDirectory dir;
  constexpr int kRoom = 3;
  std::string list;
  for (int i = 0; i < BbsTable::kMaxEntries - kRoom; ++i) {
    char number[16];
    // The number is split at four digits so that it stays unique in a long list: 12345 would
    // become 555-001-2345.
    std::snprintf(number, sizeof number, "555-%03d-%04d", i / 10000, i % 10000);
    list += FormatBbsLine(MadeUpBoard("Board " + std::to_string(i), number));
  }
  dir.Write("VANTRELL.DAT", list);
  const std::string fresh = ",2400,S,L,O,N,N,N,,\r\n";
  std::string csv = kHeading + "Board 7,555-900-0000" + fresh +  // row 2: doubles entry 8, takes no slot
                    "Slow,555-900-0001,0,S,L,O,N,N,N,,\r\n";       // row 3: refused
  // Ten good rows, Fresh 2 to Fresh 11, in rows 4 to 13. Three slots are free, so rows 4 to 6 fill
  // the list and the 7 rows from row 7 on are left.
  for (int i = 2; i < 12; ++i) csv += "Fresh " + std::to_string(i) + ",555-900-00" + std::to_string(10 + i) + fresh;
  dir.Write("rows.csv", csv);
  ToolRun run = RunListTool(dir, {"import", "--format", "csv", "rows.csv"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "skipped row 2: probably the same board as entry 8 \"Board 7\" (same name)\n"
            "refused row 3: Modem Speed must be above 0 and below 99999\n"
            "the list is full: 7 rows from row 7 on not read\n"
            "imported 3 entries of 12 rows\n");
  // The limit is one above the maximum, so that a list grown too long would show up as a wrong
  // size and not be cut to fit.
  const std::vector<BbsEntry> now = ParseBbsList(*dir.Read("VANTRELL.DAT"), BbsTable::kMaxEntries + 1u);
  ASSERT_EQ(now.size(), static_cast<std::size_t>(BbsTable::kMaxEntries));
  // Fresh 2, 3 and 4 took the three slots; the skipped and the refused row used none.
  EXPECT_EQ(now.back().Name, "Fresh 4");
}

}  // namespace
