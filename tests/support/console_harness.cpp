/*
 * Gives each test fresh global state and puts fakes in place of the clock, the connection and the
 * terminal. The connection and terminal are handed over by unique_ptr, while the harness keeps raw
 * pointers to read their output and feed them input; the clock stays a member and is lent by
 * address. The other methods set the session's mode, take output or read the local screen's cells.
 */
#include "platform/fakes.h"
#include "tests/support/console_harness.h"

#include <cstdio>
#include <memory>

#include "app/config.h"
#include "console/ansi_interpreter.h"
#include "console/comm_port.h"
#include "console/console_lifecycle.h"
#include "console/console_state.h"
#include "console/screen_front_end.h"
#include "session/door_exit.h"

namespace vantrell {
// Inline, so that a lookup by argument type in vantrell also finds the PrintTo functions in here,
// which is how gtest reaches them.
inline namespace test_support {

ConsoleHarness::ConsoleHarness() {
  // These globals survive from one test to the next, so they are assigned fresh values before the
  // fakes go in.
  Session = DoorSession{};
  Console = ConsoleState{};
  Exit = ExitState{};
  BoardNumber = 0;
  MsgBasePath.clear();
  MsgBase = MessageBaseSetting{};
  Local().Reset();
  AnsiReset();
  WinError = 0;

  UseClock(&clock_);
  auto connection = std::make_unique<FakeConnection>();
  // The pointer has to be taken before the move, which leaves the unique_ptr null.
  connection_ = connection.get();
  UseConnection(std::move(connection));
  auto terminal = std::make_unique<FakeTerminal>();
  terminal_ = terminal.get();
  UseLocalTerminal(std::move(terminal));
  ForgetDrawnScreen();
  SetBeforeBlockHook(ConsoleBeforeBlock);
  LocalOnly();
}

ConsoleHarness::~ConsoleHarness() {
  SetBeforeBlockHook(nullptr);
  UseLocalTerminal(nullptr);
  UseConnection(nullptr);
  // clock_ dies with the harness, so the address lent in the constructor is withdrawn here.
  UseClock(nullptr);
  ForgetDrawnScreen();
}

void ConsoleHarness::Remote(DisplayMode mode) {
  Session.LocalMode = false;
  Session.DisplayMode = mode;
}

void ConsoleHarness::Headless() {
  // This gives up the fake that terminal_ points to. terminal_ therefore moves to the member, and
  // terminal(), TakeDrawn and SysopTypes still have a valid object to work on.
  UseLocalTerminal(nullptr);
  terminal_ = &detached_terminal_;
}

void ConsoleHarness::LocalOnly(DisplayMode mode) {
  Session.LocalMode = true;
  Session.DisplayMode = mode;
}

std::string ConsoleHarness::TakeSent() {
  // Copied before the clear, so each call returns just what came since the last one.
  std::string sent = connection_->sent;
  connection_->sent.clear();
  return sent;
}

std::string ConsoleHarness::TakeDrawn() {
  std::string drawn = terminal_->drawn;
  terminal_->drawn.clear();
  return drawn;
}

std::string ConsoleHarness::RawRow(int row) const { return Local().Cells().RowText(row); }

std::string ConsoleHarness::RowText(int row) const {
  std::string text = RawRow(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> ConsoleHarness::Rows(int first, int last) const {
  std::vector<std::string> rows;
  // Both ends are included; a first row above last gives an empty list.
  for (int row = first; row <= last; ++row) rows.push_back(RowText(row));
  return rows;
}

std::uint8_t ConsoleHarness::CharAt(int row, int column) const { return Local().Cells().At(row, column).ch; }

std::uint8_t ConsoleHarness::AttrAt(int row, int column) const { return Local().Cells().At(row, column).attr; }

std::string ConsoleHarness::AttrRuns(int row) const { return Local().Cells().AttributeRuns(row); }

ScreenPosition ConsoleHarness::Cursor() const { return ScreenPosition{Local().Row(), Local().Column()}; }

std::string ConsoleHarness::Screen(bool with_attributes) const { return Local().Cells().Dump(with_attributes); }

void PrintTo(const ScreenBuffer& cells, std::ostream* out) { *out << "\n" << cells.Dump(true); }

void PrintTo(const Cell& cell, std::ostream* out) {
  // The longest text, such as {41 'A' attr 07}, has 16 characters and fits with its end mark.
  // Bytes outside 20h to 7Eh print as '.', so control codes do not upset the test output.
  char text[24];
  std::snprintf(text, sizeof text, "{%02X '%c' attr %02X}", cell.ch, cell.ch >= 0x20 && cell.ch < 0x7F ? cell.ch : '.',
                cell.attr);
  *out << text;
}

void PrintTo(const ScreenPosition& position, std::ostream* out) {
  *out << "(row " << position.row << ", column " << position.column << ")";
}

}  // namespace test_support
}  // namespace vantrell
