// A greeting made safe to store and print, its first lines, its hash, and
// the software its words name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/greeting_text.h"
#include "probe/signatures.h"

using namespace vantrell;

namespace {

// True when text holds no control character and no C1 control in UTF-8.
bool Printable(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the test for control characters.
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
    // C1 controls are 0xC2 followed by 0x80 to 0x9F in UTF-8. The sign ½ is C2 BD and passes,
    // since BD is not below A0.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

TEST(SafeGreetingText, NothingOfAnEscapeSequenceOrControlSurvives) {
  // Some literals are split because a hex escape takes in every hex digit after it: written
  // together, 1b and the letter c would be one escape.
  const std::string hostile =
      "\x1b[2J\x1b[H\x1b[1;33;44mWel\x1b[0mcome\x07\x1b]0;owned\x07\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\"
      "\x1bP+q544e\x1b\\\x1b(B\x1b" "c\x1b[?1049h\x1b[6n\r\n"
      "\xC2\x9B" "31m\xE2\x80\xAE" "desrever\x1b[38;2;255;0;0mred\b\b\x7F\x1b";
  const std::string text = SafeGreetingText(hostile);
  EXPECT_TRUE(Printable(text)) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // The text of a hyperlink stays while its target goes, which gives "Welcomelink". C2 9B is
  // removed as a lone control, not as the start of a sequence, so "31m" remains as plain text.
  // Backspaces are dropped without erasing the letters before them.
  EXPECT_EQ(GreetingLines(text), (std::vector<std::string>{"Welcomelink", "31mdesreverred"}));
}

// The decision covers the whole greeting, so the same bytes C3 A9 read as é in the first case and
// as ├⌐ in the second, where AB, DB and B2 are not valid UTF-8.
TEST(SafeGreetingText, KeepsUtf8AndReadsAnythingElseAsCodePage437) {
  EXPECT_EQ(SafeGreetingText("ENiGMA\xC2\xBD caf\xC3\xA9"), "ENiGMA½ café");
  // One byte that is not UTF-8 makes the whole greeting code page 437.
  EXPECT_EQ(SafeGreetingText("ENiGMA\xAB \xDB\xB2 caf\xC3\xA9"), "ENiGMA½ █▓ caf├⌐");
  EXPECT_EQ(SafeGreetingText("a\xEF\xBB\xBF" "b"), "ab");  // the invisible no-break space
}

TEST(GreetingLines, FirstNonBlankLinesTrimmedAndCut) {
  const std::string text = "\n\n   Synchronet  BBS   for Linux \n\n\nLogin:\n" + std::string(100, 'x') + "\n" +
                           std::string(79, 'y') + "é\n" + "more\nand more\n";
  // The width of 80 counts characters, not bytes: 79 letters and é take 81 bytes and are kept
  // whole. Blank lines do not use up the limit of five, and "and more", the sixth line with text,
  // is left out.
  const std::vector<std::string> lines = GreetingLines(text, 5, 80);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Synchronet BBS for Linux");
  EXPECT_EQ(lines[1], "Login:");
  EXPECT_EQ(lines[2], std::string(80, 'x'));
  EXPECT_EQ(lines[3], std::string(79, 'y') + "é");
  EXPECT_EQ(lines[4], "more");
}

TEST(GreetingHash, SameGreetingSameHash) {
  // The fixed value pins the algorithm and its hex form; the inequality below would hold for
  // almost any hash.
  EXPECT_EQ(GreetingHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_NE(GreetingHash("Welcome 1"), GreetingHash("Welcome 2"));
}

// An empty name in expected means no package was recognised, and an empty version means the name
// was found without one.
struct SignatureCase {
  std::string greeting;  // as the board sends it
  Recognised expected;
};

TEST(RecogniseSoftware, NamesThePackageAndItsVersion) {
  const std::vector<SignatureCase> cases = {
      {"\r\nSynchronet BBS for Linux  Version 3.21\r\nTelnet connection from: 127.0.0.1\r\n", {"Synchronet", "3.21"}},
      {"Detecting client features...\x1b[2J\x1b[1;37mEN\x1b[36mi\x1b[37mGMA\xAB BBS version 0.5.0-beta\r\n",
       {"ENiGMA½", "0.5.0"}},
      {"Conected to ENiGMA\xC2\xBD BBS version 0.0.1-alpha", {"ENiGMA½", "0.0.1"}},
      {"\x1b[2JMystic BBS v1.10 A38 for Linux Node 1\r\nCopyright (C) 1997-2013", {"Mystic", "1.10"}},
      {"CONNECT 2400\r\nWWIV - Server 5.9.0.3800\r\nPress <ESC> twice", {"WWIV", "5.9.0.3800"}},
      {"\r\nWWIV 5.8.0\r\nCopyright (c) 1998-2023, WWIV Software Services.", {"WWIV", "5.8.0"}},
      {"Magicka BBS v0.9 (alpha), Loading...", {"Magicka", "0.9"}},
      {"DayDream BBS/Unix 2.14.9\r\nProgramming by", {"DayDream", "2.14.9"}},
      {"Renegade Bulletin Board System, v1.35\r\n", {"Renegade", "1.35"}},
      {":: Connected to Unnamed.\r\n:: See https://github.com/jquast/x84/ for source code.", {"x/84", ""}},
      {"MAXIMUS/UNIX v3.03 \r\nWhat is your name: ", {"Maximus", "3.03"}},
      {"Attaching to server...\r\nCitadel 902\r\n", {"Citadel", "902"}},
      {"Welcome to Talisman BBS", {"Talisman", ""}},
      {"Wildcat! Interactive Net Server", {"Wildcat!", ""}},
      {"PCBoard (R) Version 15.4", {"PCBoard", ""}},
      {"Telegard Bulletin Board System", {"Telegard", ""}},
      {"Powered by Synchronet", {"Synchronet", ""}},
      {"Welcome to the Copper Kettle\r\nLogin: ", {"", ""}},
  };
  // Signatures are matched against cleaned text, so colour codes inside a name do not hide it:
  // "EN", "i" and "GMA" with AB join into ENiGMA½. A suffix such as "-beta" is not part of the
  // version.
  for (const SignatureCase& c : cases)
    EXPECT_EQ(RecogniseSoftware(SafeGreetingText(c.greeting), TelnetSignatures()), c.expected) << c.greeting;

  // SSH lines have their own signature table and go in without cleaning. A bare "cryptlib" fits
  // two packages and names both, while "(SBBS)" settles on one, so the narrower signature has to
  // win. An ordinary SSH server gives an empty result.
  EXPECT_EQ(RecogniseSoftware("SSH-2.0-cryptlib(SBBS)", SshSignatures()), (Recognised{"Synchronet", ""}));
  EXPECT_EQ(RecogniseSoftware("SSH-2.0-enigma-bbs-0.5.0-beta-srv", SshSignatures()), (Recognised{"ENiGMA½", "0.5.0"}));
  EXPECT_EQ(RecogniseSoftware("SSH-2.0-cryptlib", SshSignatures()), (Recognised{"Synchronet or WWIV", ""}));
  EXPECT_EQ(RecogniseSoftware("SSH-2.0-OpenSSH_9.2p1", SshSignatures()), (Recognised{"", ""}));
}

}  // namespace
