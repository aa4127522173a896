// One driver for the scripted cases in tests/console/scripts/*.script: the
// local ANSI interpreter and the display files with their codes. A script is
// a few lines of input, then the expected rows, attributes or bytes; a failed
// expectation is reported at the script's own file and line, with Expected
// and Actual.
//
// Each line is a command and its argument; '#' starts a comment line, blank
// lines are ignored. Arguments are read with the escapes \e \r \n \t \\ \xNN.
//   reset                  a fresh console (each script starts with one)
//   mode color|mono|ascii  no caller, the local screen in that display mode
//   remote color|mono|ascii  a caller on the port in that display mode
//   at ROW COLUMN          the local cursor moves there
//   write COLUMN ROW AA TEXT  cells written directly in attribute AA (hex)
//   ansi SEQUENCE          one call of the interpreter (the text after ESC)
//   field NAME VALUE       a field of the EXITINFO.BBS record, by its layout name
//   exitinfo on|off        the record written to the drop-file directory and read by the codes
//   flags TEXT             the caller's flag set A
//   show TEXT              a display file of these bytes shown on a cleared screen
//   types TEXT             keys the caller types next
//   ?attr AA               the current colour
//   ?cursor ROW COLUMN
//   ?row N TEXT            local row N without its trailing blanks
//   ?attrs N RUNS          the attribute runs of row N ("1-2:07 3-80:1E")
//   ?sent TEXT             what the caller received since the last ?sent
//   ?colour BG FG BLINK    the console's current colour
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/ansi_interpreter.h"
#include "console/console_state.h"
#include "console/display_file.h"
#include "exitinfo/exit_info_layouts.h"
#include "session/byte_image.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"

using namespace vantrell;

namespace fs = std::filesystem;

namespace {

const fs::path kScripts = fs::path(VANTRELL_SOURCE_DIR) / "tests/console/scripts";

// The argument text with its escapes read.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
        break;
      default: out += c; break;
    }
  }
  return out;
}

// Bytes shown with the same escapes, so Expected and Actual read alike.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

DisplayMode ModeNamed(const std::string& name) {
  if (name == "color") return DisplayMode::Color;
  if (name == "mono") return DisplayMode::Mono;
  return DisplayMode::Ascii;
}

// One script run: its console, its drop-file directory and the record.
class ScriptRun {
 public:
  explicit ScriptRun(const fs::path& script) : script_(script.string()) {
    char pattern[] = "/tmp/vscriptXXXXXX";
    dir_ = mkdtemp(pattern);
    Reset();
  }
  ~ScriptRun() { fs::remove_all(dir_); }

  void Run() {
    std::ifstream in(script_);
    std::string text;
    for (line_ = 1; std::getline(in, text); ++line_) {
      if (text.empty() || text[0] == '#') continue;
      std::size_t space = text.find(' ');
      const std::string command = text.substr(0, space);
      const std::string argument = space == std::string::npos ? "" : text.substr(space + 1);
      Do(command, argument);
    }
  }

 private:
  // The caller of every script and the drop-file directory of its record.
  void Reset() {
    harness_.reset();
    harness_ = std::make_unique<ConsoleHarness>();
    harness_->LocalOnly(DisplayMode::Color);
    record_ = ExitInfoImage{};
    Session.UseExitInfo = false;
    Session.UserName = "MARGO TELLIER";
    Session.UserFirstName = "MARGO";
    Session.UserLocation = "FAIRHAVEN, MA";
    Session.BaudText = "38400 BAUD,N,8,1";
    Session.MinutesLeft = 42;
    Session.ExitPath = dir_.string() + "/";
  }

  void Expect(const std::string& expected, const std::string& actual) {
    if (expected != actual)
      ADD_FAILURE_AT(script_.c_str(), line_) << "\n  Expected: " << Escaped(expected)
                                             << "\n    Actual: " << Escaped(actual);
  }

  // The first word of an argument as a number; the rest stays in `rest`.
  static int Number(std::string& rest, int base = 10) {
    std::size_t space = rest.find(' ');
    int value = std::stoi(rest.substr(0, space), nullptr, base);
    rest = space == std::string::npos ? "" : rest.substr(space + 1);
    return value;
  }

  void SetField(const std::string& argument) {
    std::size_t space = argument.find(' ');
    const FieldRow& field = Ra200Field(argument.substr(0, space));
    const std::string value = Unescaped(argument.substr(space + 1));
    if (field.kind == FieldKind::PascalText) {
      WritePascalText(record_, field.offset, field.width, value);
      return;
    }
    const auto number = static_cast<std::uint32_t>(std::stol(value));
    for (std::size_t i = 0; i < field.width; ++i)
      WriteU8(record_, field.offset + i, static_cast<std::uint8_t>(number >> (8 * i)));
  }

  void Do(const std::string& command, std::string argument) {
    if (command == "reset") {
      Reset();
    } else if (command == "mode") {
      harness_->LocalOnly(ModeNamed(argument));
    } else if (command == "remote") {
      harness_->Remote(ModeNamed(argument));
    } else if (command == "at") {
      int row = Number(argument);
      harness_->screen().MoveTo(row, Number(argument));
    } else if (command == "write") {
      int column = Number(argument);
      int row = Number(argument);
      auto attr = static_cast<std::uint8_t>(Number(argument, 16));
      harness_->screen().Cells().WriteCells(column, row, attr, Unescaped(argument));
    } else if (command == "ansi") {
      AnsiInterpret(harness_->screen(), Unescaped(argument));
    } else if (command == "field") {
      SetField(argument);
    } else if (command == "exitinfo") {
      Session.UseExitInfo = argument == "on";
      std::ofstream(dir_ / "EXITINFO.BBS", std::ios::binary)
          .write(reinterpret_cast<const char*>(record_.data()), static_cast<std::streamsize>(record_.size()));
    } else if (command == "flags") {
      Session.FlagsA = Unescaped(argument);
    } else if (command == "show") {
      std::ofstream(dir_ / "SCRIPT.ANS", std::ios::binary) << Unescaped(argument);
      harness_->screen().ClearScreen();
      ShowFile("script.ans", dir_.string());
    } else if (command == "types") {
      harness_->CallerTypes(Unescaped(argument));
    } else if (command == "?attr") {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", harness_->screen().Attr());
      Expect(argument, hex);
    } else if (command == "?cursor") {
      ScreenPosition at = harness_->Cursor();
      Expect(argument, std::to_string(at.row) + " " + std::to_string(at.column));
    } else if (command == "?row") {
      int row = Number(argument);
      Expect(Unescaped(argument), harness_->RowText(row));
    } else if (command == "?attrs") {
      int row = Number(argument);
      Expect(argument, harness_->screen().Cells().AttributeRuns(row));
    } else if (command == "?sent") {
      Expect(Unescaped(argument), harness_->TakeSent());
    } else if (command == "?colour") {
      Expect(argument, std::to_string(Console.CurrentBackground) + " " + std::to_string(Console.CurrentForeground) +
                           " " + std::to_string(Console.CurrentBlink));
    } else {
      ADD_FAILURE_AT(script_.c_str(), line_) << "unknown command: " << command;
    }
  }

  std::string script_;
  int line_ = 0;
  fs::path dir_;
  std::unique_ptr<ConsoleHarness> harness_;
  ExitInfoImage record_{};
};

class Script : public ::testing::TestWithParam<std::string> {};

TEST_P(Script, RunsAsWritten) { ScriptRun(kScripts / GetParam()).Run(); }

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScripts))
    if (entry.path().extension() == ".script") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Console, Script, ::testing::ValuesIn(ScriptNames()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
