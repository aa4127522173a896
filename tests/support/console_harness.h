// The console test harness: a clean process for every test, with a fake
// clock, a fake caller connection and a fake sysop terminal installed.
//
// Use the fixture, or own a ConsoleHarness in a fixture of your own:
//
//   #include "tests/support/console_harness.h"
//
//   TEST_F(ConsoleTest, GreetsTheCaller) {
//     harness.Remote(DisplayMode::Color);        // a caller on the fake connection
//     DoorWrite(0, 7, 0, "A");
//     EXPECT_EQ(harness.TakeSent(), "\x1b[0;0;37;40mA");  // what the caller got
//     EXPECT_EQ(harness.RowText(1), "A");         // local row 1, trailing blanks cut
//     EXPECT_EQ(harness.AttrAt(1, 1), 0x07);
//     EXPECT_EQ(harness.Cursor(), (ScreenPosition{1, 2}));
//   }
//
// Construction resets Session, Console, the local screen, the ANSI
// interpreter, WinError, the exit state and the configuration values, starts
// in local mode with ASCII display, and installs:
// - clock():      a FakeClock at 1994-01-08 12:00:00 (UseClock); waits and
//                 delays advance it, nothing sleeps for real;
// - connection(): a FakeConnection (UseConnection); sent holds every byte the
//                 caller received, input the bytes the caller will type;
// - terminal():   a FakeTerminal (UseLocalTerminal); drawn holds what the
//                 renderer drew, keys the sysop's key bytes;
// - the console's before-block hook, so Delay() and the key wait draw out.
// The destructor takes every fake out again. Whole screens compare with
// EXPECT_EQ(harness.screen().Cells(), expected) and print as their Dump.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/local_screen_internal.h"
#include "platform/clock.h"
#include "platform/fakes.h"
#include "platform/connection.h"
#include "platform/terminal.h"
#include "session/door_session.h"

namespace vantrell {
inline namespace test_support {

// A cursor position on the local screen, 1-based.
struct ScreenPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

class ConsoleHarness {
 public:
  ConsoleHarness();
  ~ConsoleHarness();
  ConsoleHarness(const ConsoleHarness&) = delete;
  ConsoleHarness& operator=(const ConsoleHarness&) = delete;

  // A caller on the port (LocalMode false) in the display mode given.
  void Remote(DisplayMode mode);
  // No caller (LocalMode true): the local screen alone.
  void LocalOnly(DisplayMode mode = DisplayMode::Ascii);

  FakeClock& clock() { return clock_; }
  FakeConnection& connection() { return *connection_; }
  FakeTerminal& terminal() { return *terminal_; }
  LocalScreen& screen() { return Local(); }

  // What the caller received so far; TakeSent also forgets it.
  const std::string& Sent() const { return connection_->sent; }
  std::string TakeSent();
  // What the renderer drew on the sysop's terminal; TakeDrawn also forgets it.
  std::string TakeDrawn();
  // Bytes the caller or the sysop types next.
  void CallerTypes(std::string_view keys) { connection_->input += keys; }
  void SysopTypes(std::string_view keys) { terminal_->keys += keys; }

  // No sysop's terminal: nobody sees the local screen (MX_SCREEN=none).
  void Headless();

  // One local row without its trailing blanks; RawRow keeps all 80 bytes.
  std::string RowText(int row) const;
  std::string RawRow(int row) const;
  // Rows first..last, each as RowText.
  std::vector<std::string> Rows(int first, int last) const;
  std::uint8_t CharAt(int row, int column) const;
  std::uint8_t AttrAt(int row, int column) const;
  // The attribute runs of one local row, as the dump shows them ("1-40:07 41-80:1E").
  std::string AttrRuns(int row) const;
  ScreenPosition Cursor() const;
  // The whole local screen as text (ScreenBuffer::Dump).
  std::string Screen(bool with_attributes = false) const;

 private:
  FakeClock clock_;
  FakeConnection* connection_ = nullptr;  // owned by the console's port
  FakeTerminal* terminal_ = nullptr;      // owned by the console's port
  FakeTerminal detached_terminal_;        // in terminal_'s place once Headless
};

// The fixture most console tests use.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleHarness harness;
};

// gtest prints screens and cells readably.
void PrintTo(const ScreenBuffer& cells, std::ostream* out);
void PrintTo(const Cell& cell, std::ostream* out);
void PrintTo(const ScreenPosition& position, std::ostream* out);

}  // namespace test_support
}  // namespace vantrell
