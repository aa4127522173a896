/*
 * Holds fixed message bodies and pairs each with its header fields in one table, from which tests
 * take a sample and have its line ends rewritten. Each board's body says the same things twice, as
 * "Name: value" lines and as JSON between json-begin and json-end, so a change to one half usually
 * needs the same change in the other. The raw strings are message text to the last character: a
 * comment or an indent put inside them would become part of the body.
 */
#include "tests/support/sbl_samples.h"

namespace vantrell {
inline namespace test_support {

namespace {

// The fullest sample: two networks, two terminal types and two description lines, each given by
// repeating the line. An Address line belongs to the Network line above it. The halves use
// different units and forms: Megs 10240 is storage 10240 * 1048576 = 10737418240 bytes, and Birth
// 03/12/94 (month first) is first_online 1994-03-12. The ssh service on port 2222 stands only in
// the JSON.
const std::string_view kSampleQuietHarbor = R"sbl(Name:          Quiet Harbor BBS
Birth:         03/12/94
Software:      Synchronet
Sysop:         Ada Marlowe
e-mail:        ada@quietharbor.example
Web-site:      http://quietharbor.example
Location:      Harborview, ME
Telnet:        bbs.quietharbor.example
Port:          2323
Network:       DOVE-Net
Address:       QHARBOR
Network:       FidoNet
Address:       1:999/101
Terminal:      TTY
Terminal:      ANSI
Nodes:         4
Megs:          10240
Msgs:          154320
Files:         3021
Users:         212
Subs:          48
Dirs:          12
Xtrns:         9
Desc:          Classic doors, message areas and a file library.
Desc:          Open to all callers since the modem days.

json-begin
{
 "name": "Quiet Harbor BBS",
 "sysop": [
  {
   "name": "Ada Marlowe",
   "email": "ada@quietharbor.example"
  }
 ],
 "service": [
  {
   "protocol": "telnet",
   "address": "bbs.quietharbor.example",
   "port": 2323
  },
  {
   "protocol": "ssh",
   "address": "bbs.quietharbor.example",
   "port": 2222
  }
 ],
 "terminal": {
  "nodes": 4,
  "types": [
   "TTY",
   "ANSI"
  ]
 },
 "network": [
  {
   "name": "DOVE-Net",
   "address": "QHARBOR"
  },
  {
   "name": "FidoNet",
   "address": "1:999/101"
  }
 ],
 "description": [
  "Classic doors, message areas and a file library.",
  "Open to all callers since the modem days."
 ],
 "total": {
  "users": 212,
  "subs": 48,
  "dirs": 12,
  "doors": 9,
  "msgs": 154320,
  "files": 3021,
  "storage": 10737418240
 },
 "location": "Harborview, ME",
 "software": "Synchronet",
 "web_site": "http://quietharbor.example",
 "first_online": "1994-03-12T00:00:00.000Z"
}
json-end
--- sbbslist.js 1.68
)sbl";
// Covers what the first sample lacks: two sysops, neither with an e-mail address, and a modem
// line. Number, MinRate, MaxRate and Modem together make up the one JSON service "modem", with
// V.34 as its description. There is no Port line, yet the JSON gives telnet port 23, and rlogin on
// 513 appears only there. Megs 500 is 500 * 1048576 = 524288000 bytes, and the year 01 is 2001.
const std::string_view kSampleCopperKettle = R"sbl(Name:          Copper Kettle
Birth:         11/05/01
Software:      Mystic
Sysop:         Rex Tinker
Sysop:         Mo Tinker
Location:      Brassfield, OH
Telnet:        kettle.example.net
Number:        +1-555-0142
MinRate:       300
MaxRate:       33600
Modem:         V.34
Network:       ExampleNet
Address:       99:100/7
Terminal:      ANSI
Nodes:         2
Megs:          500
Msgs:          8800
Files:         410
Users:         57
Subs:          20
Dirs:          4
Xtrns:         3
Desc:          Cozy two-node board with a real modem line.

json-begin
{
 "name": "Copper Kettle",
 "sysop": [
  {
   "name": "Rex Tinker"
  },
  {
   "name": "Mo Tinker"
  }
 ],
 "service": [
  {
   "protocol": "telnet",
   "address": "kettle.example.net",
   "port": 23
  },
  {
   "protocol": "rlogin",
   "address": "kettle.example.net",
   "port": 513
  },
  {
   "protocol": "modem",
   "address": "+1-555-0142",
   "min_rate": 300,
   "max_rate": 33600,
   "description": "V.34"
  }
 ],
 "terminal": {
  "nodes": 2,
  "types": [
   "ANSI"
  ]
 },
 "network": [
  {
   "name": "ExampleNet",
   "address": "99:100/7"
  }
 ],
 "description": [
  "Cozy two-node board with a real modem line."
 ],
 "total": {
  "users": 57,
  "subs": 20,
  "dirs": 4,
  "doors": 3,
  "msgs": 8800,
  "files": 410,
  "storage": 524288000
 },
 "location": "Brassfield, OH",
 "software": "Mystic",
 "first_online": "2001-11-05T00:00:00.000Z"
}
json-end
--- sbbslist.js 1.68
)sbl";
// Covers absent values and awkward text. Without Network lines the JSON has an empty array, and
// without a Megs line it has no storage member at all. The name and the description hold an
// ampersand, which stands unescaped in both halves. "PETSCII 40col" is found only in the JSON, and
// the year 19 is 2019.
const std::string_view kSamplePixelPantry = R"sbl(Name:          Pixel Pantry & Co
Birth:         07/04/19
Software:      Image BBS
Sysop:         Juno Vale
e-mail:        juno@pixelpantry.example.org
Web-site:      http://pantry.example.org
Location:      Vale Hollow, CA
Telnet:        pantry.example.org
Port:          6400
Terminal:      PETSCII
Nodes:         1
Msgs:          1200
Files:         95
Users:         31
Subs:          6
Dirs:          3
Xtrns:         2
Desc:          Commodore 64 board: art, demos & SEQ files.

json-begin
{
 "name": "Pixel Pantry & Co",
 "sysop": [
  {
   "name": "Juno Vale",
   "email": "juno@pixelpantry.example.org"
  }
 ],
 "service": [
  {
   "protocol": "telnet",
   "address": "pantry.example.org",
   "port": 6400,
   "description": "PETSCII 40col"
  }
 ],
 "terminal": {
  "nodes": 1,
  "types": [
   "PETSCII"
  ]
 },
 "network": [],
 "description": [
  "Commodore 64 board: art, demos & SEQ files."
 ],
 "total": {
  "users": 31,
  "subs": 6,
  "dirs": 3,
  "doors": 2,
  "msgs": 1200,
  "files": 95
 },
 "location": "Vale Hollow, CA",
 "software": "Image BBS",
 "web_site": "http://pantry.example.org",
 "first_online": "2019-07-04T00:00:00.000Z"
}
json-end
--- sbbslist.js 1.68
)sbl";
// A removal has just the name line and no JSON. The name is the same, letter for letter, as in the
// board's own message above.
const std::string_view kSampleRemovePixelPantry = R"sbl(Name:          Pixel Pantry & Co
)sbl";

}  // namespace

// Built on the first call and kept for the rest of the program, so references to the entries stay
// valid. The bodies are views of string literals and aren't copied. In each entry the subject
// equals the Name line of its body, so the two must be changed together.
const std::vector<SblSample>& SblSamples() {
  static const std::vector<SblSample> samples = {
      {"SBL", "Ada Marlowe", "Quiet Harbor BBS", kSampleQuietHarbor},
      {"SBL", "Rex Tinker", "Copper Kettle", kSampleCopperKettle},
      {"SBL", "Juno Vale", "Pixel Pantry & Co", kSamplePixelPantry},
      {"SBL-Remove", "Juno Vale", "Pixel Pantry & Co", kSampleRemovePixelPantry},
  };
  return samples;
}

// Only LF is replaced: with CR LF as line_end, "a\nb\n" becomes "a\r\nb\r\n". An empty line_end
// joins the lines.
std::string SampleBody(const SblSample& sample, std::string_view line_end) {
  std::string body;
  for (char c : sample.body) {
    if (c == '\n')
      body += line_end;
    else
      body += c;
  }
  return body;
}

}  // namespace test_support
}  // namespace vantrell
