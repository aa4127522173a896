// The SBL codec against messages as Synchronet writes them: what a body
// gives (the JSON block, else the legacy block), whatever its line ends; the
// body the encoder writes, line for line the same; the importer's rules.
#include "exchange/sbl_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/sbl_samples.h"

using namespace vantrell;

namespace {

using ::testing::ElementsAre;

// The JSON block of a sample, parsed: what the entry must come back as.
EntryObject SampleJson(const SblSample& sample) {
  const std::string body(sample.body);
  // Both searches take the first match, and 11 is the length of "json-begin\n", so the slice
  // starts at the first character of the JSON. A sample has to carry both markers in lower case
  // with LF line ends.
  const std::size_t begin = body.find("json-begin\n") + 11;
  return EntryObject::parse(body.substr(begin, body.find("json-end") - begin));
}

TEST(SblMessage, EveryFieldOfSynchronetsMessagesIsTakenWhateverTheLineEnds) {
  // Samples 0 to 2 are entries; index 3 holds the removal that the encoder test uses.
  for (std::size_t i = 0; i < 3; ++i) {
    const SblSample& sample = SblSamples()[i];
    for (std::string_view end : {"\r\n", "\r", "\n"}) {
      SCOPED_TRACE(std::string(sample.subject) + (end == "\r\n" ? " CR LF" : end == "\r" ? " CR" : " LF"));
      EXPECT_EQ(DecodeSblEntry(SampleBody(sample, end), sample.subject), SampleJson(sample));
    }
  }
}

TEST(SblMessage, TheEncoderWritesSynchronetsBodyLineForLine) {
  for (std::size_t i = 0; i < 3; ++i) {
    const SblSample& sample = SblSamples()[i];
    SCOPED_TRACE(sample.subject);
    EntryObject entry = SampleJson(sample);
    // The stamps stay home.
    entry["entry"] = {{"created", {{"on", "2024-01-01T00:00:00.000Z"}, {"by", sample.from}}}};
    // The JSON goes in with stamps added and the result must still equal the sample's body, so an
    // encoder that wrote the stamps out would fail here.
    EXPECT_EQ(EncodeSblEntry(entry, "--- sbbslist.js 1.68", "\r\n"), SampleBody(sample, "\r\n"));
  }
  const SblSample& removal = SblSamples()[3];
  EXPECT_EQ(EncodeSblRemove(removal.subject, "\r\n"), SampleBody(removal, "\r\n"));
  // Other characters than ASCII travel escaped in the JSON block.
  const std::string body = EncodeSblEntry({{"name", "Caf\u00e9 Nord"}, {"service", EntryObject::array()}}, "---", "\r");
  // The accented letter goes out as six ASCII characters inside the JSON, while the legacy line
  // keeps it as it is, with its value starting after 15 characters.
  EXPECT_THAT(body, ::testing::HasSubstr("\"name\": \"Caf\\u00e9 Nord\""));
  EXPECT_THAT(body, ::testing::HasSubstr("Name:          Caf\u00e9 Nord\r"));
}

TEST(SblMessage, TheLegacyBlockAloneGivesWhatItCarries) {
  std::string body(SblSamples()[0].body);
  // Cutting before the marker removes the JSON block, which would otherwise be taken instead of
  // the legacy lines.
  body = body.substr(0, body.find("json-begin"));
  const EntryObject entry = DecodeSblEntry(body + "--- sbbslist.js 1.68\n", "Quiet Harbor BBS  ");
  EXPECT_EQ(entry["name"], "Quiet Harbor BBS");
  EXPECT_EQ(entry["first_online"], "1994-03-12T00:00:00.000Z");
  EXPECT_EQ(entry["sysop"], EntryObject::parse(R"([{"name":"Ada Marlowe","email":"ada@quietharbor.example"}])"));
  EXPECT_EQ(entry["service"],
            EntryObject::parse(R"([{"protocol":"telnet","address":"bbs.quietharbor.example","port":2323}])"));
  EXPECT_EQ(entry["network"][1], EntryObject::parse(R"({"name":"FidoNet","address":"1:999/101"})"));
  EXPECT_EQ(entry["terminal"], EntryObject::parse(R"({"nodes":4,"types":["TTY","ANSI"]})"));
  // 10737418240 is 10 * 1024^3, more than 32 bits hold, so the total has to stay a 64-bit number.
  EXPECT_EQ(entry["total"]["storage"], 10737418240);
  EXPECT_EQ(entry["total"]["doors"], 9);
  EXPECT_EQ(entry["description"].size(), 2u);

  // A modem line's rates, an internet service in the old form, a year past 1999.
  const EntryObject old = DecodeSblEntry(
      "Birth:         11/05/01\rNumber:        +1-555-0142\rMinRate:       300\rMaxRate:       33600\r"
      "Modem:         V.34\rNumber:        ssh://kettle.example.net\rMinRate:       65535\r",
      "Copper Kettle");
  // The date is read month first, and the two-digit year 01 becomes 2001.
  EXPECT_EQ(old["first_online"], "2001-11-05T00:00:00.000Z");
  // The second Number line opens a second service. That one gets no min_rate although its MinRate
  // line says 65535, and its port 22 follows from the ssh scheme, since the address names no port.
  EXPECT_EQ(old["service"], EntryObject::parse(R"([{"protocol":"modem","address":"+1-555-0142","min_rate":300,
      "max_rate":33600},{"protocol":"ssh","address":"kettle.example.net","port":22}])"));
}

TEST(SblMessage, TheBodysEdgesAreTheImportersOwn) {
  struct Case {
    const char* what;
    std::string body;
    EntryObject expected;
  };
  // In the first case the line "--- x" hides the third json-begin, so the second block is the last
  // one that counts, and its markers match in any letter case. An empty block falls back to the
  // legacy lines. The key minrate comes back as min_rate, and byte 0x81 is the u umlaut of code
  // page 437.
  const Case cases[] = {
      {"the last markers win, the tail cuts",
       "json-begin\r{\"name\":\"X\"}\rjson-end\rJSON-BEGIN\r{\"name\": \"Y\",\r\"service\":[]}\rJson-End\r--- x\rjson-begin\r",
       {{"name", "Y"}, {"service", EntryObject::array()}}},
      {"a block that does not parse gives the name alone", "json-begin\r{broken\rjson-end\r", {{"name", "Subject"}}},
      {"no line between the markers is no block", "Software:      Mystic\rjson-begin\rjson-end\r",
       {{"software", "Mystic"}, {"name", "Subject"}}},
      {"the message's stamps and import flag are not taken",
       "json-begin\r{\"name\":\"Subject\",\"entry\":{\"created\":{}},\"imported\":false,\"service\":[{\"minrate\":1}]}\rjson-end\r",
       {{"name", "Subject"}, {"service", {{{"min_rate", 1}}}}}},
      {"code page 437 in the legacy block", std::string("Location:      M\x81nchen\r"),
       {{"location", "M\u00fcnchen"}, {"name", "Subject"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The subject is the same for all cases and supplies the name where the body gives none.
    EXPECT_EQ(DecodeSblEntry(c.body, "Subject"), c.expected);
  }
}

TEST(SblMessage, AnEntryTakenInNeedsANameAServiceAndItsCreator) {
  // Each case below spoils a copy of this entry in one place, so the problem reported can be
  // traced to that one change.
  const EntryObject good = {{"name", "Quiet Harbor BBS"},
                            {"service", {{{"protocol", "telnet"}, {"address", "a.example"}}}},
                            {"entry", {{"created", {{"by", "Ada"}}}}}};
  EXPECT_EQ(SblEntryProblem(good), "");
  struct Case {
    const char* what;
    std::function<void(EntryObject&)> spoil;
    const char* problem;
  };
  const Case cases[] = {
      {"no name", [](EntryObject& e) { e.erase("name"); }, "the entry has no name"},
      {"31 characters", [](EntryObject& e) { e["name"] = std::string(31, 'n'); }, "the name is longer than 30 characters"},
      {"no services", [](EntryObject& e) { e["service"] = EntryObject::array(); }, "the entry names no service"},
      {"no creator", [](EntryObject& e) { e["entry"] = EntryObject::object(); }, "the entry does not name its creator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryObject spoilt = good;
    c.spoil(spoilt);
    EXPECT_EQ(SblEntryProblem(spoilt), c.problem);
  }
  // Thirty characters count as characters, not bytes.
  EntryObject accented = good;
  // The accented capital takes two bytes in UTF-8, so this name has 31 bytes but 30 characters and
  // must pass where 31 letters do not.
  accented["name"] = "\u00c9" + std::string(29, 'n');
  EXPECT_EQ(SblEntryProblem(accented), "");
  EXPECT_EQ(SblKindOf("sbl"), SblKind::Entry);
  EXPECT_EQ(SblKindOf("SBL-REMOVE"), SblKind::Remove);
  EXPECT_EQ(SblKindOf("All"), SblKind::Other);
  // The three line ends may be mixed in one text, with CR LF as a single break, and the "---" line
  // ends the body, so "d" is not returned.
  EXPECT_THAT(SblLines("a\r\nb\rc\n---\rd"), ElementsAre("a", "b", "c"));
}

}  // namespace
