// The door's screens with the internet setting of VANTRELL.INI: the form
// asks for a telnet address, List, Find and Search show and search it, and
// each screen is the same on a BBS terminal and on a UTF-8 terminal, with
// nothing from a tail that a terminal would act on.
#include <regex>

#include "app/add_bbs.h"
#include "app/entry_rules.h"
#include "app/entry_tail.h"
#include "app/find_bbs.h"
#include "app/list_screens.h"
#include "app/list_settings.h"
#include "app/search_bbses.h"
#include "console/console_state.h"
#include "tests/app/app_fixture.h"
#include "tests/support/caller_screen.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

// A board as another system lists it: three services, two of them checked
// by the verifier, a web site and the year it came online.
constexpr const char* kNightjar = R"({"name":"Nightjar Station","sysop":[{"name":"Ivo Prentiss"}],
  "service":[
    {"protocol":"telnet","address":"nightjar.example.org","port":2323,
     "check":{"last_checked":"2026-12-20T04:00:00.000Z","last_seen":"2026-12-20T04:00:00.000Z","last_status":"online"}},
    {"protocol":"ssh","address":"nightjar.example.org","port":2222,
     "check":{"last_seen":"2026-11-02T04:00:00.000Z","failing_since":"2026-12-01T04:00:00.000Z","last_status":"refused"}},
    {"protocol":"modem","address":"555-402-7781","max_rate":28800}],
  "location":"Duluth, MN","software":"Kestrel/2",
  "description":["Two CD-ROMs of shareware online","Teleconference every Friday night"],
  "web_site":"https://nightjar.example.org/","first_online":"1994-03-01","pay":false,"cd_rom":true,"message_networks":true})";
// Texts from the tail that a terminal would act on: an escape sequence, a
// bell, and glyphs whose code page 437 bytes are controls (U+263A is 01h,
// U+2190 is 1Bh).
constexpr const char* kHostile = R"({"name":"Rough Seas","service":[{"protocol":"telnet","address":"rough.example.org\u001b[2J\u0007"},
  {"protocol":"ssh\u001b]0;x\u0007","address":"\u263a\u2190[5m"}],
  "web_site":"https://x/\u001b[31m","first_online":"19\u001b","software":"Oakmoss","pay":false,"cd_rom":false,"message_networks":false})";

// Goes through EntryFromObject, so the entry has cut fields and a tail just as one read from
// another system's list would.
BbsEntry FromJson(const char* json) { return EntryFromObject(EntryObject::parse(json)); }

// A row of texts placed at their columns, as RowText gives it.
std::string Placed(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row;
  for (const auto& [column, text] : texts) {
    // Blanks fill the gap up to the wanted column. With "Pay: [NO]" at 1 and the next text at 14,
    // the nine characters grow to 13 and the text starts at index 13. An earlier text that runs
    // past the column is overwritten.
    if (row.size() < static_cast<std::size_t>(column - 1)) row.resize(column - 1, ' ');
    row.replace(column - 1, text.size(), text);
  }
  return row;
}

// Find's rows 13 to 18 and 20 to 21 for kNightjar.
const std::string kNightjarTop[] = {
    Placed({{1, "Name of BBS: Nightjar Station"}, {41, "Sysop:    Ivo Prentiss"}}),
    Placed({{1, "Software:    Kestrel/2"}, {41, "Location: Duluth, MN"}}),
    Placed({{1, "Pay: [NO]"}, {14, "CD-ROM: [YES]"}, {30, "Message Networks: [YES]"}, {56, "Since: 1994"}}),
    "Web site:    https://nightjar.example.org/",
    Placed({{1, "Telnet:      nightjar.example.org:2323"}, {50, "Last seen 2026-12-20"}}),
    Placed({{1, "SSH:         nightjar.example.org:2222"}, {50, "Not answering since 2026-12-01"}}),
};
const std::string kNightjarDescription[] = {"Description: Two CD-ROMs of shareware online",
                                            "             Teleconference every Friday night"};

// Nearly all the tests below run once for each of these, since the same screen leaves the door as
// different bytes.
constexpr CallerTerminal kTerminals[] = {CallerTerminal::Bbs, CallerTerminal::Utf8};

e2e::TerminalModel ModelOf(CallerTerminal terminal) {
  return terminal == CallerTerminal::Utf8 ? e2e::TerminalModel::Utf8Caller : e2e::TerminalModel::Cp437;
}

class InternetTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Must follow the base SetUp, and TearDown puts the defaults back so that the setting does not
    // reach a test that expects the screens without it. The system address and the user name turn
    // up again in the saved entry's tail.
    DoorListSettings.internet = true;
    DoorListSettings.system_address = "1:234/567";
    Session.UserName = "Jane Caller";
  }
  void TearDown() override {
    DoorListSettings = {};
    AppTest::TearDown();
  }
  // A fresh screen and stream for the terminal kind given.
  void StartOn(CallerTerminal terminal) {
    // The terminal kind is set before anything is drawn. The bytes of the clearing are then thrown
    // away, so Sent holds only what the screen under test wrote, and keys left by the previous
    // case are dropped.
    Console.Terminal = terminal;
    Local().ClearScreen();
    harness.TakeSent();
    harness.connection().input.clear();
  }
  // The rows as the caller's terminal shows them; they must be the door's own.
  std::vector<std::string> CallerRows(CallerTerminal terminal, int first, int last) {
    // Replays the sent bytes on a model of the caller's terminal and compares the result with the
    // door's own screen. A character converted wrongly for UTF-8 shows here, even when the door's
    // copy looks right.
    const e2e::CallerScreen screen = e2e::ScreenOf(harness.Sent(), ModelOf(terminal));
    EXPECT_EQ(screen.Malformed(), 0);
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(screen.Row(row));
    EXPECT_EQ(rows, harness.Rows(first, last)) << "the caller's screen and the door's differ";
    return rows;
  }
  // Nothing of a tail reached the caller as a control: no bell, and no
  // escape sequence but the door's own (colours, moves, the clear).
  void ExpectNoForeignControls() {
    const std::string& sent = harness.Sent();
    EXPECT_EQ(sent.find('\a'), std::string::npos);
    EXPECT_EQ(sent.find('\x01'), std::string::npos);
    // Takes out the sequences of the door's own shape and then looks for an escape character that
    // remains. The "ESC ]" in the hostile protocol name, for one, would not match, because the
    // pattern asks for '[' after the escape.
    const std::regex own("\x1b\\[([0-9;]*[mHJK]|[0-9]+;[0-9]+H)");
    const std::string rest = std::regex_replace(sent, own, "");
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << Printable(rest);
  }
  // Makes escapes visible, so that a failure report does not act on the terminal it is read on.
  static std::string Printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("<ESC>") : std::string(1, c);
    return out;
  }
};

// A board with a telnet service shows that address even though it also has a number; one without
// falls back to number and speed. Each control character in the hostile address becomes one '?',
// so the text keeps its length and the software column stays in place.
TEST_F(InternetTest, ListShowsTheAddressWhereNumberAndSpeedStood) {
  for (CallerTerminal terminal : kTerminals) {
    SCOPED_TRACE(static_cast<int>(terminal));
    UseList({FromJson(kNightjar), Board("Copper Kettle"), FromJson(kHostile)});
    StartOn(terminal);
    harness.CallerTypes("\r");
    EXPECT_EQ(Run(ListBbses), kReturnedNormally);
    EXPECT_EQ(CallerRows(terminal, 4, 8),
              (std::vector<std::string>{
                  "  Name of BBS          Address                                BBS Software",
                  "  " + std::string(72, '\xDF'),
                  Placed({{3, "Nightjar Station"}, {24, "nightjar.example.org:2323"}, {63, "Kestrel/2"}}),
                  Placed({{3, "Copper Kettle"}, {24, "555-201-7734 (14400)"}, {63, "Harborlight"}}),
                  Placed({{3, "Rough Seas"}, {24, "rough.example.org?[2J?"}, {63, "Oakmoss"}}),
              }));
    EXPECT_EQ(harness.AttrAt(4, 3), 0x1F);
    EXPECT_EQ(harness.AttrAt(6, 24), 0x0F);
    ExpectNoForeignControls();
  }
}

// The check data picks the wording on the right: failing_since gives "Not answering since", even
// though the same service also has an older last_seen. The modem service has no check and comes
// last, as a number with its speed in brackets.
TEST_F(InternetTest, FindShowsEveryServiceWithWhatTheVerifierFound) {
  for (CallerTerminal terminal : kTerminals) {
    SCOPED_TRACE(static_cast<int>(terminal));
    UseList({Board("Copper Kettle"), FromJson(kNightjar)});
    StartOn(terminal);
    harness.CallerTypes("nightjar station\r" "x");
    EXPECT_EQ(Run(FindBbs), kReturnedNormally);
    EXPECT_EQ(CallerRows(terminal, 13, 21),
              (std::vector<std::string>{
                  kNightjarTop[0], kNightjarTop[1], kNightjarTop[2], kNightjarTop[3], kNightjarTop[4], kNightjarTop[5],
                  "Number:      555-402-7781 (28800)",
                  kNightjarDescription[0], kNightjarDescription[1],
              }));
    // Seen in green, silent in red; labels grey, values white.
    EXPECT_EQ(harness.AttrAt(17, 50), 0x0A);
    EXPECT_EQ(harness.AttrAt(18, 50), 0x0C);
    EXPECT_EQ(harness.AttrAt(16, 1), 0x07);
    EXPECT_EQ(harness.AttrAt(16, 14), 0x0F);
    EXPECT_EQ(harness.Cursor(), (ScreenPosition{22, 1}));
  }
}

// Puts more services on a board than the three rows, 17 to 19, can hold. The original three, four
// rlogin entries and one with a long protocol name make eight; two are shown and the third row
// counts the other six.
TEST_F(InternetTest, FindFitsManyServicesAndForeignTextsInItsRows) {
  EntryObject crowded = EntryObject::parse(kNightjar);
  for (int port = 1; port <= 4; ++port)
    crowded["service"].push_back({{"protocol", "rlogin"}, {"address", "r.example.org"}, {"port", port}});
  crowded["service"].push_back({{"protocol", "gopher-plus-extended"}, {"address", "g.example.org"}});
  struct Case {
    BbsEntry entry;
    std::vector<std::string> rows;  // 13 to 21
  };
  // In the hostile entry the year has an escape in place of digits, so "Since:" is left out
  // altogether. The protocol is not plain "ssh" and is therefore printed as it stands, with '?'
  // for its controls, instead of as "SSH".
  const Case cases[] = {
      {EntryFromObject(crowded),
       {kNightjarTop[0], kNightjarTop[1], kNightjarTop[2], kNightjarTop[3], kNightjarTop[4], kNightjarTop[5],
        "             and 6 more", kNightjarDescription[0], kNightjarDescription[1]}},
      {FromJson(kHostile),
       {Placed({{1, "Name of BBS: Rough Seas"}, {41, "Sysop:"}}),
        Placed({{1, "Software:    Oakmoss"}, {41, "Location:"}}),
        Placed({{1, "Pay: [NO]"}, {14, "CD-ROM: [NO]"}, {30, "Message Networks: [NO]"}}),
        "Web site:    https://x/?[31m",
        "Telnet:      rough.example.org?[2J?",
        "ssh?]0;x?:   ??[5m",
        "", "", ""}},
  };
  for (CallerTerminal terminal : kTerminals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry.Name.str());
      UseList({c.entry});
      StartOn(terminal);
      // Typing the entry's own name lets one loop serve both boards.
      harness.CallerTypes(c.entry.Name.str() + "\r" "x");
      EXPECT_EQ(Run(FindBbs), kReturnedNormally);
      EXPECT_EQ(CallerRows(terminal, 13, 21), c.rows);
      ExpectNoForeignControls();
    }
  }
}

TEST_F(InternetTest, SearchFindsBoardsByAnyOfTheirAddresses) {
  EntryObject other = EntryObject::parse(kNightjar);
  other["name"] = "Far Shore";
  other["service"] = EntryObject::array({{{"protocol", "ssh"}, {"address", "far.example.net"}, {"port", 22}},
                                         {{"protocol", "telnet"}, {"address", "10.1.2.3"}, {"port", 2323}}});
  const std::vector<BbsEntry> list = {FromJson(kNightjar), Board("Copper Kettle"), EntryFromObject(other)};
  struct Case {
    const char* keys;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"aNIGHTJAR.example\r", {"Nightjar Station"}},
      {"afar\r", {"Far Shore"}},
      {"a10.1.2.3:23\r", {"Far Shore"}},
      {"aexample\r", {}},
      {"a555\r", {}},
      {"nfar\r", {"Far Shore"}},
      {"u5552017734", {"Copper Kettle"}},
  };
  for (CallerTerminal terminal : kTerminals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keys);
      UseList(list);
      StartOn(terminal);
      // Enter after the keys leaves the result screen. The number case has no Enter of its own
      // because the tenth digit ends that field; the "x" left over shows that both kinds use up
      // the same keys.
      harness.CallerTypes(std::string(c.keys) + "\r" "x");
      EXPECT_EQ(Run(SearchBbses), kReturnedNormally);
      EXPECT_EQ(KeysLeft(), "x");
      std::vector<std::string> names;
      // The results start on row 6, and the first empty row ends them.
      for (int row = 6; row <= 17 && !harness.RowText(row).empty(); ++row) {
        std::string name = harness.RawRow(row).substr(2, 20);
        // Trims the padding of the 20-column name. For a name of blanks only, npos plus 1 is 0 and
        // the whole text is erased.
        names.push_back(name.erase(name.find_last_not_of(' ') + 1));
      }
      EXPECT_EQ(names, c.found);
      // Called only for the comparison it makes between the caller's screen and the door's.
      CallerRows(terminal, 4, 8);
    }
  }
}

// The filling shows that the prompt covers exactly rows 15 to 18 and columns 40 to 61: 39 marks,
// 22 cells of prompt and 19 marks make the 80 columns.
TEST_F(InternetTest, SearchOffersTheAddressOverTheMenu) {
  for (CallerTerminal terminal : kTerminals) {
    UseList({});
    StartOn(terminal);
    for (int row = 14; row <= 19; ++row) FastWriteText(1, row, std::string(80, '#'));
    // The keys run out at the choice, so the prompt stays.
    EXPECT_NE(Run(SearchBbses), kReturnedNormally);
    EXPECT_EQ(harness.Rows(14, 19), (std::vector<std::string>{
                                        std::string(80, '#'),
                                        std::string(39, '#') + " Search by [N]ame,    " + std::string(19, '#'),
                                        std::string(39, '#') + " [A]ddress, N[u]mber, " + std::string(19, '#'),
                                        std::string(39, '#') + " [B]BS Software,      " + std::string(19, '#'),
                                        std::string(39, '#') + " [S]peed? [N/a/u/b/s] " + std::string(19, '#'),
                                        std::string(80, '#'),
                                    }));
    // The bracket is grey and the key letter inside it white.
    EXPECT_EQ(harness.AttrAt(16, 41), 0x07);
    EXPECT_EQ(harness.AttrAt(16, 42), 0x0F);
  }
}

// Everything the form asks up to the description, with the address and
// number given.
struct FormCase {
  const char* name;
  std::string keys;
  std::vector<std::string> rows;  // 5 to 11
  std::string fields;             // the line's nine fields, up to its `";`
  std::string services;           // the tail's service list; "" for none
};

// Runs the form to its end for each mix of address and number, then checks the screen, the line
// added to the file and the entry now in memory.
TEST_F(InternetTest, TheFormTakesAnAddressANumberOrBoth) {
  // The answers common to all cases. The second description line is left empty, and the three
  // yes/no questions take one key each without Enter, which gives the NNN in the saved line.
  const std::string later = "Harborlight\r" "Fairhaven, MA\r" "Margo Tellier\r" "First line\r" "\r" "nnn" "\r";
  const std::vector<std::string> later_rows = {
      "    Software:    \xB3Harborlight----\xB3",
      "    Location:    \xB3" "Fairhaven, MA----\xB3",
      "    Sysop:       \xB3Margo Tellier----\xB3",
  };
  // Builds rows 5 to 11. The address field is 60 cells wide with dashes for the unused ones. The
  // speed row is handed in whole, because it stays empty when the speed is not asked.
  auto rows = [&later_rows](std::string address, std::string number, std::string speed) {
    std::vector<std::string> r = {"    Name of BBS: \xB3Night Owl-----------\xB3",
                                  "    Telnet:      \xB3" + address + std::string(60 - address.size(), '-') + "\xB3",
                                  "    BBS Number:  \xB3" + number + "\xB3", speed};
    r.insert(r.end(), later_rows.begin(), later_rows.end());
    return r;
  };
  // Thirteen cells, the length of "(555)201-7734"; a number passed over with Enter leaves them all
  // as dashes.
  const std::string frame(13, '-');
  // A port left out is still saved as 23, and the host keeps the capitals it was typed with. With
  // an address given, the number is also listed as a modem service. Without one the nine fields
  // say everything, so the tail has no service list, only the record of who entered the board.
  const FormCase cases[] = {
      {"an address and no number: no speed",
       "Night Owl\r" "bbs.example.org:2323\r" "\r" + later,
       rows("bbs.example.org:2323", frame, ""),
       R"("Night Owl","","","Harborlight","Fairhaven, MA","Margo Tellier","NNN","First line","")",
       R"([{"protocol":"telnet","address":"bbs.example.org","port":2323}])"},
      {"both, the port left out",
       "Night Owl\r" "BBS.Example.ORG\r" "5552017734" "14400\r" + later,
       rows("BBS.Example.ORG", "(555)201-7734", "    Modem Speed: \xB3" "14400\xB3"),
       R"("Night Owl","555-201-7734","14400","Harborlight","Fairhaven, MA","Margo Tellier","NNN","First line","")",
       R"([{"protocol":"telnet","address":"BBS.Example.ORG","port":23},{"protocol":"modem","address":"555-201-7734","max_rate":14400}])"},
      {"no address: the number as always, Enter does not skip it",
       "Night Owl\r" "\r" "\r555\r2017734" "2400\r" + later,
       rows("", "(555)201-7734", "    Modem Speed: \xB3" "2400-\xB3"),
       R"("Night Owl","555-201-7734","2400","Harborlight","Fairhaven, MA","Margo Tellier","NNN","First line","")",
       ""},
  };
  for (CallerTerminal terminal : kTerminals) {
    for (const FormCase& c : cases) {
      SCOPED_TRACE(c.name);
      UseList({Board("Copper Kettle")});
      const std::string before = ReadFile("VANTRELL.DAT");
      StartOn(terminal);
      // The "x" must remain unread, which proves that the form took exactly the keys meant for it.
      harness.CallerTypes(c.keys + "x");
      EXPECT_EQ(Run(AddBbs), kReturnedNormally);
      EXPECT_EQ(KeysLeft(), "x");
      EXPECT_EQ(CallerRows(terminal, 5, 11), c.rows);
      EXPECT_EQ(harness.RowText(20), "") << "no hint is left";

      const std::string saved = ReadFile("VANTRELL.DAT");
      // The old contents must still open the file, so adding a board may append but not rewrite
      // the lines already there.
      ASSERT_TRUE(saved.starts_with(before));
      const std::string line = saved.substr(before.size());
      ASSERT_TRUE(line.starts_with(c.fields + ";#v1 ")) << line;
      ASSERT_TRUE(line.ends_with("\r\n"));
      // Cuts the JSON out of the line: 5 is the length of ";#v1 ", and 7 is those five plus the
      // closing CR LF.
      const EntryObject tail = EntryObject::parse(line.substr(c.fields.size() + 5, line.size() - c.fields.size() - 7));
      EXPECT_EQ(tail.contains("service") ? tail["service"].dump() : "", c.services) << line;
      EXPECT_EQ(tail["entry"]["created"]["by"], "Jane Caller");
      EXPECT_EQ(tail["entry"]["created"]["at"], "1:234/567") << "the system's address from VANTRELL.INI";
      // The twelve characters after the T are the time with milliseconds, as in 10:00:00.000.
      EXPECT_TRUE(std::regex_match(tail["entry"]["created"]["on"].get<std::string>(),
                                   std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-9:.]{12}Z")));
      ASSERT_EQ(BbsList.Count(), 2);
      // Entries count from 1, so 2 is the new one behind the board already listed.
      EXPECT_EQ(EntryProblems(BbsList.Entry(2)), std::vector<std::string>{}) << "the tool's check takes it";
    }
  }
}

// After a refusal the typed text is gone, the field is drawn empty and the cursor stands on its
// first cell, column 19, just past the bar. The reason is in red on row 20.
TEST_F(InternetTest, ABadAddressIsRefusedWithItsReasonAndAskedAgain) {
  const struct {
    const char* typed;
    const char* reason;
  } cases[] = {
      {"bbs.example.org:0", "The port must be a number from 1 to 65535"},
      {"bbs.example.org:65536", "The port must be a number from 1 to 65535"},
      {"bbs_example.org", "The address must be a host name or an IP address, as bbs.example.org:2323"},
      {"bbs example.org", "The address cannot hold blanks or control characters"},
  };
  for (CallerTerminal terminal : kTerminals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      UseList({});
      StartOn(terminal);
      // The keys run out at the address asked again.
      harness.CallerTypes(std::string("Night Owl\r") + c.typed + "\r");
      // Anything but a normal return is expected, because the form is still waiting for a key when
      // the queue is empty. That freezes the screen at the moment to be checked.
      EXPECT_NE(Run(AddBbs), kReturnedNormally);
      const std::vector<std::string> rows = CallerRows(terminal, 6, 20);
      EXPECT_EQ(rows.front(), "    Telnet:      \xB3" + std::string(60, '-') + "\xB3");
      EXPECT_EQ(rows.back(), std::string("    ") + c.reason);
      EXPECT_EQ(harness.AttrAt(20, 5), 0x0C);
      EXPECT_EQ(harness.Cursor(), (ScreenPosition{6, 19}));
    }
  }
  // A good one then clears the reason and the form goes on.
  UseList({});
  StartOn(CallerTerminal::Bbs);
  // The good address replaces the red reason with the hint for the next field, which shows that
  // row 20 is drawn anew for each question.
  harness.CallerTypes("Night Owl\r" "bbs.example.org:0\r" "bbs.example.org:23\r");
  EXPECT_NE(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(harness.RowText(20), "    Ten digits, or Enter if it has no number");
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{7, 20})) << "after the number's bracket";
}

TEST_F(InternetTest, TheOtherFieldsSayWhyTheyAreAskedAgain) {
  UseList({});
  StartOn(CallerTerminal::Utf8);
  // The number needs no Enter after its tenth digit, so the "0" that follows already belongs to
  // the speed field.
  harness.CallerTypes("Night Owl\r" "bbs.example.org\r" "5552017734" "0\r");
  EXPECT_NE(Run(AddBbs), kReturnedNormally);
  EXPECT_EQ(CallerRows(CallerTerminal::Utf8, 20, 20),
            std::vector<std::string>{"    Modem Speed must be above 0 and below 99999"});
  EXPECT_EQ(harness.Cursor(), (ScreenPosition{8, 19}));
}

// The announcement of a board entered with an address names it; the web
// site, which the form does not ask, stands for nothing.
TEST_F(InternetTest, TheAnnouncementNamesTheAddress) {
  UseList({});
  // The message base has to exist before the form runs, since the announcement is written into it.
  hudson_test::CreateEmptyBase("msgbase");
  WriteFile("VANTRELL.CFG", "1;\r\n.;\r\nmsgbase;\r\n\" New: %NEWBBS% at %ADDRESS%, %PHONENUM%.%WEBSITE%\"\r\n\"\"\r\n");
  // Set by hand to match the configuration written above, because this test starts at the form and
  // not at the door's startup.
  BoardNumber = 1;
  MsgBasePath = "msgbase/";
  Session.HostKind = BbsType::RA200;
  // Enter at the number skips both number and speed, and two more leave the description empty. The
  // keys after "nnn" differ from the earlier form test, since here there is an announcement to
  // post.
  harness.CallerTypes("Night Owl\r" "bbs.example.org:2323\r" "\r" "Harborlight\r" "Fairhaven, MA\r" "Margo Tellier\r"
                      "\r\r" "nnn" "yy");
  EXPECT_EQ(Run(AddBbs), kReturnedNormally);
  // Back to 0 so that later tests do not post announcements. The check above is an EXPECT, so this
  // line is reached even when it fails.
  BoardNumber = 0;
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase("msgbase");
  ASSERT_EQ(base.headers.size(), 1u);
  // The empty number leaves ", ." after the address, and the unknown web site adds nothing before
  // the end of the line. The template's keyword must not show through in the message.
  EXPECT_NE(base.TextOf(base.headers[0]).find("New: Night Owl at bbs.example.org:2323, .\r"), std::string::npos)
      << base.TextOf(base.headers[0]);
}

}  // namespace
