// The exchange formats against the made-up samples of each format: every
// sample through the list and back to the same bytes, Synchronet's entries
// through every format keeping what the format carries, each writer read by
// a real program's reader, and each reader's rules on awkward input.
#include "exchange/exchange_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/bbs_list.h"
#include "exchange/entry_import.h"

using namespace vantrell;

namespace {

// A file that cannot be opened gives an empty string and no failure here; the comparison that uses
// it fails instead.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/tests/exchange/data/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const ExchangeFormat& Format(std::string_view name) {
  const ExchangeFormat* format = FindExchangeFormat(name);
  if (format == nullptr) ADD_FAILURE() << "no format " << name;
  return *format;
}

// Entries as the list keeps them: each imported, written to a list file's
// lines, read back and made an object again.
std::vector<EntryObject> ThroughTheList(const std::vector<EntryObject>& objects) {
  std::string contents;
  for (const EntryObject& object : objects) {
    // A refused entry is reported with its whole object, but the loop goes on, so one run shows
    // the problems of all the entries.
    ImportedEntry made = EntryForImport(object);
    EXPECT_EQ(made.problems, std::vector<std::string>{}) << object.dump();
    contents += FormatBbsLine(made.entry);
  }
  std::vector<EntryObject> back;
  for (const BbsEntry& entry : ParseBbsList(contents, 100)) back.push_back(EntryAsObject(entry));
  return back;
}

// For readings that must be faultless: an error of the file or a problem in a row fails the test.
// Tests that expect a refusal look at the ExchangeReading itself.
std::vector<EntryObject> Objects(const ExchangeReading& reading) {
  EXPECT_EQ(reading.error, "");
  std::vector<EntryObject> objects;
  for (const ExchangeRow& row : reading.rows) {
    EXPECT_EQ(row.problem, "") << row.number;
    objects.push_back(row.object);
  }
  return objects;
}

// Synchronet's three sample entries.
std::vector<EntryObject> SblSamples() {
  // The order matters: the tests compare by position and pick single samples by their index.
  std::vector<EntryObject> samples;
  for (const char* name : {"sample_sbl_a.json", "sample_sbl_b.json", "sample_sbl_c.json"})
    samples.push_back(EntryObject::parse(Fixture(name)));
  return samples;
}

TEST(ExchangeFormats, EverySampleComesBackThroughTheListByteForByte) {
  // The Guide's XML with its bare & comes back with the & escaped.
  std::string fixed_xml = Fixture("dialdirectory.xml");
  const std::string bare_line = "        <BBS name=\"Pixel Pantry & Co\"";
  const std::size_t at = fixed_xml.find(bare_line);
  ASSERT_NE(at, std::string::npos);
  // The count runs from the start of the line through its newline, so the line from the fixture
  // has to bring its own newline.
  fixed_xml.replace(at, fixed_xml.find('\n', at) + 1 - at, Fixture("dialdirectory_line.xml"));
  std::string sbl = "[\n";
  for (const char* name : {"sample_sbl_a.json", "sample_sbl_b.json", "sample_sbl_c.json"})
    sbl += Fixture(name) + ",\n";
  // The last two characters are the comma and newline after the third object; they become the end
  // of the array, since JSON allows no trailing comma.
  sbl.replace(sbl.size() - 2, 2, "\n]\n");
  struct Case {
    const char* format;
    std::string input;
    std::string expected;
    std::string title;
  };
  // The title is handed to the writer by the test, because the entries taken through the list do
  // not carry it.
  const Case cases[] = {
      {"syncterm", Fixture("syncterm.lst"), Fixture("syncterm.lst"),
       "Exported from Example System on Sat Jun 01 2024 12:00:00 GMT+0000 (UTC)"},
      {"tbg-csv", Fixture("bbslist.csv"), Fixture("bbslist.csv"), ""},
      {"tbg-xml", Fixture("dialdirectory.xml"), fixed_xml, ""},
  };
  for (const Case& c : cases) {
    const ExchangeFormat& format = Format(c.format);
    const std::vector<EntryObject> entries = ThroughTheList(Objects(format.read(c.input)));
    EXPECT_EQ(format.write(entries, {c.title}), c.expected) << c.format;
  }
  // Synchronet's entries keep every key, the door's own beside them.
  const std::vector<EntryObject> entries = ThroughTheList(Objects(Format("sbl-json").read(sbl)));
  // Objects are compared here, not bytes, because the list adds keys that the samples do not have.
  // The entries are therefore written and read once more before the comparison.
  const std::vector<EntryObject> back = Objects(Format("sbl-json").read(Format("sbl-json").write(entries, {})));
  const std::vector<EntryObject> samples = SblSamples();
  ASSERT_EQ(back.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The loop proves that no key of the sample was lost or changed, and the size that nothing
    // came in beyond the three keys named.
    for (const auto& [key, value] : samples[i].items()) EXPECT_EQ(back[i][key], value) << key;
    EXPECT_EQ(back[i].size(), samples[i].size() + 3) << back[i].dump();  // pay, cd_rom, message_networks
  }
}

// What each format carries of an entry, in a form of the test's own.
std::vector<std::string> Carried(std::string_view format, const EntryObject& entry) {
  std::vector<std::string> carried = {"name=" + TextAt(entry, "name")};
  // A service without a port counts as one on the protocol's default port. An entry that leaves
  // out telnet's port thus equals one that came back from a file with 23 written out. An entry
  // with no service adds no line.
  auto service_lines = [&](std::initializer_list<std::string_view> protocols, bool with_port) {
    for (const EntryObject& service : entry.value("service", EntryObject::array())) {
      const std::string protocol = TextAt(service, "protocol");
      for (std::string_view wanted : protocols)
        if (protocol == wanted)
          carried.push_back(protocol + "=" + TextAt(service, "address") +
                            (with_port ? ":" + std::to_string(service.value("port", DefaultPort(protocol))) : ""));
    }
  };
  if (format == "syncterm") {
    service_lines({"ssh", "telnet", "rlogin"}, true);
    // A modem's address is a telephone number, so no port is compared.
    service_lines({"modem"}, false);
    // The description's lines are joined by blanks because the format has one Comment for them:
    // the lines "a" and "b" come back as the single line "a b", and both forms give "comment=a b".
    std::string joined;
    for (const EntryObject& line : entry.value("description", EntryObject::array()))
      joined += (joined.empty() ? "" : " ") + line.get<std::string>();
    carried.push_back("comment=" + joined);
  } else if (format == "tbg-csv") {
    service_lines({"telnet", "ssh"}, true);
    service_lines({"modem"}, false);
    // The file has one column for the sysop, so only the first name of the entry's list can be
    // expected back.
    const EntryObject sysops = entry.value("sysop", EntryObject::array());
    carried.push_back("sysop=" + (sysops.empty() ? "" : TextAt(sysops[0], "name")));
    // The inner parentheses make a std::string first; key and "=" are both plain character
    // pointers, which cannot be added.
    for (const char* key : {"web_site", "location", "software"}) carried.push_back(key + ("=" + TextAt(entry, key)));
  } else if (format == "tbg-xml") {
    // Modem services are left out: the phonebook carries the name and the network addresses.
    service_lines({"telnet", "ssh"}, true);
  }
  // Sorted, so that a format may return the services in an order of its own.
  std::sort(carried.begin(), carried.end());
  return carried;
}

TEST(ExchangeFormats, SynchronetsEntriesKeepThroughEveryFormatWhatItCarries) {
  const std::vector<EntryObject> samples = SblSamples();
  const std::vector<EntryObject> stored = ThroughTheList(samples);
  // The JSON format is absent because the test above already compares it key by key.
  for (const char* name : {"syncterm", "tbg-csv", "tbg-xml"}) {
    const ExchangeFormat& format = Format(name);
    // The text read back goes through the list a second time, as an import by another system
    // would. The result is held against the samples, not against stored, so a loss on the first
    // trip shows as well.
    const std::vector<EntryObject> back = ThroughTheList(Objects(format.read(format.write(stored, {"List"}))));
    ASSERT_EQ(back.size(), samples.size()) << name;
    for (std::size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(Carried(name, back[i]), Carried(name, samples[i])) << name << " " << i;
  }
}

// What a program prints for a file holding text, and its exit status.
std::string RunOn(const std::string& command, const std::string& text, int* status) {
  // An array and not a pointer to the literal, because mkstemp writes the name it chose over the
  // X's.
  char path[] = "/tmp/exchange-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  // The stream takes over the descriptor, so fclose closes both. It must come before the program
  // starts, or text still in the buffer would be missing from the file.
  std::FILE* file = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  std::string output;
  // The file's name is added as the last argument, where the Python lines find it as sys.argv[1].
  // Error output is merged into the result, so a failing check shows what the program complained
  // of.
  if (std::FILE* pipe = popen((command + " '" + path + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    *status = pclose(pipe);
  }
  std::remove(path);
  return output;
}

TEST(ExchangeFormats, EachWriterIsReadByAnotherProgramsReader) {
  // The name and the software hold what the formats must quote or escape: a letter outside ASCII,
  // angle brackets, both kinds of quotes, an ampersand and commas. The new address sets the telnet
  // host apart from the SSH host, bbs.quietharbor.example.
  EntryObject tricky = SblSamples()[0];
  tricky["name"] = "Caf\xC3\xA9 <\"Bits\"> & 'Bytes'";
  tricky["service"][0]["address"] = "cafe.example.org";
  tricky["software"] = "A, \"B\" & C";
  // These go straight to the writers and not through the list, because EntryForImport refuses a
  // name with a double quote.
  const std::vector<EntryObject> entries = {tricky, SblSamples()[1], SblSamples()[2]};
  int status = -1;

  // Python's INI reader sees every section and key (its own keys in lower case).
  const std::string ini = RunOn(
      "python3 -c 'import configparser,sys; p=configparser.ConfigParser(interpolation=None); p.optionxform=str; "
      "p.read(sys.argv[1], encoding=\"cp437\"); [print(s, dict(p[s])) for s in p.sections()]'",
      Format("syncterm").write(entries, {"List"}), &status);
  // Python decodes the file as code page 437, so the e acute below proves that the writer did not
  // leave it in UTF-8. Its parser also stops at a section name that occurs twice, so a status of 0
  // means that the names are distinct.
  EXPECT_EQ(status, 0) << ini;
  EXPECT_NE(ini.find("Caf\xC3\xA9 <\"Bits\"> & 'Bytes' {'ConnectionType': 'ssh', 'Address': "
                     "'bbs.quietharbor.example', 'Port': '2222', 'Comment': 'Classic doors,"),
            std::string::npos)
      << ini;
  // A board's further service needs a section name of its own: the type is set at the right of a
  // field of 30, here 13 characters of name, 12 blanks and the 5 of "modem".
  EXPECT_NE(ini.find("Copper Kettle            modem {'ConnectionType': 'modem', 'Address': '+1-555-0142'}"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("Pixel Pantry & Co {'ConnectionType': 'telnet', 'Address': 'pantry.example.org', "
                     "'Port': '6400', 'ScreenMode': 'C64', 'NoStatus': 'true',"),
            std::string::npos)
      << ini;

  // xmllint takes the phonebook as well-formed UTF-8 and reads the names back
  // (writing what is not ASCII as references).
  const std::string xml = RunOn("xmllint --xpath '//BBS/@name'", Format("tbg-xml").write(entries, {}), &status);
  EXPECT_EQ(status, 0) << xml;
  // The first board appears twice because its telnet and SSH services are on different hosts; the
  // second element is told apart by "(SSH)". Copper Kettle has one element, for telnet, and its
  // modem none.
  EXPECT_EQ(xml,
            " name=\"Caf&#xE9; &lt;&quot;Bits&quot;&gt; &amp; 'Bytes'\"\n"
            " name=\"Caf&#xE9; &lt;&quot;Bits&quot;&gt; &amp; 'Bytes' (SSH)\"\n"
            " name=\"Copper Kettle\"\n name=\"Pixel Pantry &amp; Co\"\n");

  // Python's CSV reader gets the Guide's ten columns back.
  const std::string csv = RunOn(
      "python3 -c 'import csv,sys; r=csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), "
      "skipinitialspace=True); [print(row) for row in r]'",
      Format("tbg-csv").write(entries, {}), &status);
  EXPECT_EQ(status, 0) << csv;
  // The backslashes before the apostrophes are Python's way of printing a string that holds both
  // kinds of quotes; they are not in the file. The first board's sshPort is empty because the row
  // has one address column, and that holds the telnet host.
  EXPECT_EQ(csv,
            "['bbsName', 'bbsSysop', 'newLogin', 'TelnetAddress', 'bbsPort', 'sshPort', 'WebAddress', 'location', "
            "'Modem', 'software']\n"
            "['Caf\xC3\xA9 <\"Bits\"> & \\'Bytes\\'', 'Ada Marlowe', '', 'cafe.example.org', '2323', '', "
            "'http://quietharbor.example', 'Harborview, ME', '', 'A, \"B\" & C']\n"
            "['Copper Kettle', 'Rex Tinker', '', 'kettle.example.net', '23', '', '', 'Brassfield, OH', "
            "'+1-555-0142', 'Mystic']\n"
            "['Pixel Pantry & Co', 'Juno Vale', '', 'pantry.example.org', '6400', '', 'http://pantry.example.org', "
            "'Vale Hollow, CA', '', 'Image BBS']\n");

  // Python's JSON reader gets the array of objects.
  const std::string json = RunOn("python3 -c 'import json,sys; print([e[\"name\"] for e in json.load(open(sys.argv[1]))])'",
                                 Format("sbl-json").write(entries, {}), &status);
  EXPECT_EQ(status, 0) << json;
  EXPECT_EQ(json, "['Café <\"Bits\"> & \\'Bytes\\'', 'Copper Kettle', 'Pixel Pantry & Co']\n");
}

TEST(ExchangeFormats, SynctermListsAreReadAsSynctermReadsThem) {
  const std::string list =
      "Default=ignored\r\n"
      "[Night Owl]\r\n"
      " ConnectionType = Tel\r\n"     // a start of Telnet
      "\tADDRESS=owl.example.org\r\n"
      "\taddress=second.example.org\r\n"  // the first of a key wins
      "\tPort: 2323=x\r\n"                // a colon before the equals sign splits
      "\tComment=Night owls only\r\n"
      "[night owl]\r\n"                   // the same name: dropped whole
      "\tConnectionType=ssh\r\n"
      "\tAddress=elsewhere.example.org\r\n"
      "[Night Owl               rlogin]\r\n"
      "\tConnectionType=RLogin\r\n"
      "\tAddress=owl.example.org\r\n"
      "[Broken\r\n"
      "[Plain]\r\n"
      "\tAddress=plain.example.org\r\n"   // no type: SSH
      "; a comment\r\n"
      "[Dial]\r\n"
      "\tConnectionType=7\r\n"
      "\tAddress=555-201-7734\r\n";
  const ExchangeReading reading = Format("syncterm").read(list);
  // Three boards are left: the rlogin section joins the first Night Owl, the second "night owl" is
  // dropped, and "[Broken" without its bracket opens no section.
  ASSERT_EQ(reading.rows.size(), 3u);
  // The port's value is "2323=x", of which the leading digits count. The rlogin service has no
  // port key because the file gave none; the reader does not fill in the default.
  EXPECT_EQ(reading.rows[0].object,
            EntryObject::parse(R"({"name":"Night Owl","description":["Night owls only"],"service":[
              {"protocol":"telnet","address":"owl.example.org","port":2323},
              {"protocol":"rlogin","address":"owl.example.org"}]})"));
  EXPECT_EQ(reading.rows[1].object,
            EntryObject::parse(R"({"name":"Plain","service":[{"protocol":"ssh","address":"plain.example.org"}]})"));
  // The type may also be given as a number, and 7 is read as modem.
  EXPECT_EQ(reading.rows[2].object["service"][0]["protocol"], "modem");
  // Code page 437 where the file is not UTF-8.
  EXPECT_EQ(Format("syncterm").read("[Caf\x82]\n\tAddress=a.example\n").rows[0].object["name"], "Caf\xC3\xA9");
}

TEST(ExchangeFormats, TheGuidesFilesAreReadAsTheGuideWritesThem) {
  // Blanks trimmed, columns by their heading in any order, an SSH-only row,
  // a row of blanks passed over.
  const ExchangeReading csv = Format("tbg-csv").read(
      "software , TelnetAddress,bbsName,sshPort,bbsPort\n"
      "\"Mystic\", owl.example.org ,Night Owl ,22,\n"
      " , , ,,\n"
      "x,y,z,1,2,3\n");
  // The row of blanks leaves no trace, while the row with too many fields keeps its place and
  // carries a problem.
  ASSERT_EQ(csv.rows.size(), 2u);
  // With sshPort filled and bbsPort empty, the address under TelnetAddress is taken for SSH alone
  // and no telnet service is made.
  EXPECT_EQ(csv.rows[0].object,
            EntryObject::parse(R"({"name":"Night Owl","service":[{"protocol":"ssh","address":"owl.example.org",
              "port":22}],"software":"Mystic"})"));
  // A wrong count of fields spoils that row only. Without a usable heading no row can be
  // understood, so the next check expects an error for the whole file.
  EXPECT_EQ(csv.rows[1].problem, "has 6 fields, the heading 5");
  EXPECT_EQ(Format("tbg-csv").read("name,number\nx,y\n").error, "no heading row with bbsName and TelnetAddress");

  struct Bad {
    std::string xml;
    std::string error;
  };
  // The second case is refused for its declaration alone, although the entity is never used.
  const Bad bad[] = {
      {"<EtherTerm><Phonebook><BBS name=\"x\"></Phonebook>", "not XML at line 1: mismatched tag"},
      {"<!DOCTYPE x [<!ENTITY a \"aaaa\">]><EtherTerm/>",
       "holds a document type declaration, which a phonebook has not"},
      {"", "not XML at line 1: no element found"},
  };
  for (const Bad& b : bad) EXPECT_EQ(Format("tbg-xml").read(b.xml).error, b.error) << b.xml;
  // References stay references; a bare & is the character.
  const ExchangeReading xml = Format("tbg-xml").read(
      "<EtherTerm><Phonebook><BBS name=\"A &amp; B &#38; C & D &#x26;\" ip=\"a.example\" port=\"\" protocol=\"\"/>"
      "</Phonebook></EtherTerm>");
  ASSERT_EQ(xml.rows.size(), 1u);
  // The named, decimal and hexadecimal references and the bare character all end as the same "&".
  // An empty protocol means telnet, and an empty port gives no port key.
  EXPECT_EQ(xml.rows[0].object,
            EntryObject::parse(R"({"name":"A & B & C & D &","service":[{"protocol":"telnet","address":"a.example"}]})"));
}

TEST(ExchangeFormats, AnEntryIsRefusedWithTheFormsMessage) {
  // The reader takes all of these rows; it is EntryForImport that judges the hosts, ports and
  // names in them.
  const ExchangeReading rows = Format("tbg-csv").read(
      "bbsName, TelnetAddress, bbsPort, Modem\n"
      "Good,good.example.org,2323,(555) 201-7734\n"
      "Bad Host,bad_host.example.org,23,\n"
      "Bad Port,bad.example.org,70000,\n"
      "No Address,,,+44 20 7946 0000\n"
      "\"Quote \"\"Me\"\"\",q.example.org,,\n");
  // One list of problems for each row, empty for a good one, so that the position tells which row
  // was refused.
  std::vector<std::vector<std::string>> problems;
  for (const ExchangeRow& row : rows.rows) problems.push_back(EntryForImport(row.object).problems);
  // The number +44 20 7946 0000 is refused only because that board has no address. Copper Kettle's
  // +1-555-0142 is not ten digits either, but passes beside a telnet address.
  EXPECT_EQ(problems,
            (std::vector<std::vector<std::string>>{
                {},
                {"telnet service: The address must be a host name or an IP address, as bbs.example.org:2323"},
                {"telnet service: The port must be a number from 1 to 65535"},
                // Without an address, a board is one the form of old would have saved.
                {"Modem Speed must not be empty", "BBS Number must be ten digits, as (123)456-7890",
                 "Software must not be empty", "Location must not be empty", "Sysop must not be empty"},
                {"Name of BBS cannot hold a double quote or a control character"},
            }));
  // A number of ten digits is stored as the form stores it.
  EXPECT_EQ(EntryForImport(rows.rows[0].object).entry.PhoneNum.view(), "555-201-7734");
}

}  // namespace
